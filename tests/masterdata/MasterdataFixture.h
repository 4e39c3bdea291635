#pragma once

#include "support/DbTest.h"

#include "platform/AppException.h"

#include <QString>

#include <functional>

// Catalogue rows written straight to the test database, and a check that an action refuses
// with the user's message.
class MasterdataTest : public DbTest
{
protected:
    QString addCategory(const QString &name, const QString &parentId = {}, bool voided = false);
    QString addUnitType(const QString &name);
    QString addUnit(const QString &typeId, const QString &name, double multiple = 1);
    QString addMaterial(const QString &code, const QString &name, const QString &typeId = {},
                        const QString &unitId = {}, bool voided = false);

    // The message the step raised; empty when it raised none.
    static QString errorOf(const std::function<void()> &step);
};
