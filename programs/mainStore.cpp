/*
 * Entry point of the store program: makes the application object, then runs runStore.
 */
#include "frame/PosApplication.h"
#include "programs/ProgramBlocks.h"

int main(int argc, char **argv)
{
    PosApplication app(argc, argv);
    return runStore();
}
