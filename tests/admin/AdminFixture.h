/*
 * Helpers for administration tests: running a step on a modal window once it appears, inserting
 * users and departments straight into the database, and setting the logged-in user on the shared
 * public object without a login.
 */
#pragma once

#include "support/DbTest.h"
#include "support/UiDriving.h"

#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/PasswordHash.h"
#include "platform/SqlLiteral.h"

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs `step` on the modal window of type T as soon as it is shown.
template <class T>
void WhenModalShown(std::function<void(T &)> step)
{
    // Each try is queued on the event loop. Until the active modal widget is a T, the try queues
    // itself again, so polling lasts as long as the loop runs.
    QTimer::singleShot(0, [step] {
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget()))
            step(*window);
        else
            WhenModalShown<T>(step);
    });
}

class AdminTest : public DbTest
{
protected:
    QString addUser(const QString &name, const QString &password = {})
    {
        // An empty password is stored without hashing; the new User_ID is returned as text.
        return scalar(QStringLiteral("insert into UserList(User_Name, Password) values(%1, %2) returning User_ID")
                          .arg(Sql::quoted(name),
                               Sql::quoted(password.isEmpty() ? QString() : PasswordHash::make(password))))
            .toString();
    }

    QString addDepartment(const QString &name)
    {
        return scalar(QStringLiteral("insert into Department(Department_Name) values(%1) returning Department_ID")
                          .arg(Sql::quoted(name)))
            .toString();
    }

    static void logIn(const QString &userID, const QString &userName, const QString &departmentID = {},
                      const QString &departmentName = {})
    {
        PublicObj->UserID = userID;
        PublicObj->UserName = userName;
        PublicObj->DepartmentID = departmentID;
        PublicObj->DepartmentName = departmentName;
    }
};
