#pragma once

// The program blocks of Store and StoreCashier: everything their main runs after the
// application object is made, up to the end of the program. Each returns the program's exit
// code. Tests run them as the programs do.
int runStore();
int runStoreCashier();
