#include "support/DbTest.h"

#include "platform/AppException.h"

// The programs' role (the tests connect as it) is no superuser: what only a superuser or the
// server's own administrator may do is refused, with the server's "insufficient privilege".
using RoleRightsTest = DbTest;

TEST_F(RoleRightsTest, TheProgramsRoleCannotDoWhatOnlyTheAdministratorMay)
{
    EXPECT_EQ(scalar("select rolsuper or rolcreaterole or rolreplication or rolbypassrls"
                     " from pg_roles where rolname = current_user").toBool(), false);
    EXPECT_EQ(scalar("select rolcreatedb from pg_roles where rolname = current_user").toBool(), true);
    const char *refused[] = {
        "copy Company(Company_Name) from program 'id'",
        "copy Company(Company_Name) to program 'cat > /tmp/velmar-leak'",
        "select pg_read_file('/etc/passwd')",
        "alter system set work_mem = '1MB'",
        "create role velmar_intruder superuser",
    };
    for (const char *sql : refused) {
        SCOPED_TRACE(sql);
        try {
            exec(QString::fromLatin1(sql));
            ADD_FAILURE() << "carried out";
        } catch (const DbException &error) {
            EXPECT_EQ(error.sqlState(), QStringLiteral("42501")) << error.serverText().toStdString();
        }
    }
}
