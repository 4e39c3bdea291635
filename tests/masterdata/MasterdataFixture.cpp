/*
 * Inserts catalogue rows straight into the test database through exec. Each row gets a freshly
 * drawn GUID text id, which is returned so later rows can refer to it. Values are written as SQL
 * literals built by the Sql helpers, and optional ids go through orNull. errorOf runs a step and
 * turns an AppException into its message.
 */
#include "MasterdataFixture.h"

#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"

namespace {
// An empty id becomes SQL null, so a top-level category, or a material without category or unit,
// stores null rather than an empty string.
QString orNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("null") : Sql::quoted(text);
}
}

QString MasterdataTest::addCategory(const QString &name, const QString &parentId, bool voided)
{
    const QString id = NewGuidText();
    // The voided flag goes to Is_Deleted; unit types, units and materials added by the other
    // helpers start not deleted unless asked.
    exec(QStringLiteral("insert into TypeTree (TypeTree_ID, Parent_ID, Type_Name, Is_Deleted) values (%1, %2, %3, %4)")
             .arg(Sql::quoted(id), orNull(parentId), Sql::quoted(name), Sql::boolean(voided)));
    return id;
}

QString MasterdataTest::addUnitType(const QString &name)
{
    const QString id = NewGuidText();
    exec(QStringLiteral("insert into UnitType (UnitType_ID, UnitType_Name, Is_Deleted) values (%1, %2, false)")
             .arg(Sql::quoted(id), Sql::quoted(name)));
    return id;
}

QString MasterdataTest::addUnit(const QString &typeId, const QString &name, double multiple)
{
    const QString id = NewGuidText();
    exec(QStringLiteral("insert into Unit (Unit_ID, UnitType_ID, Unit_Name, Multiple, Is_Deleted) values (%1, %2, %3, %4, false)")
             .arg(Sql::quoted(id), Sql::quoted(typeId), Sql::quoted(name), Sql::number(multiple)));
    return id;
}

QString MasterdataTest::addMaterial(const QString &code, const QString &name, const QString &typeId,
                                    const QString &unitId, bool voided)
{
    const QString id = NewGuidText();
    exec(QStringLiteral("insert into Material (Material_ID, Material_No, Material_Name, TypeTree_ID, Unit_ID, Is_Deleted)"
                        " values (%1, %2, %3, %4, %5, %6)")
             .arg(Sql::quoted(id), Sql::quoted(code), Sql::quoted(name), orNull(typeId), orNull(unitId),
                  Sql::boolean(voided)));
    return id;
}

QString MasterdataTest::errorOf(const std::function<void()> &step)
{
    // Only AppException is caught; any other exception propagates to the test.
    try {
        step();
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}
