#pragma once

#include <QString>

// The fixed keys the test shops are made of, so that every fixture names the same rows alike.
struct TestKeys
{
    static inline const QString Dept = QStringLiteral("{D0000000-0000-0000-0000-000000000001}");
    static inline const QString OtherDept = QStringLiteral("{D0000000-0000-0000-0000-000000000002}");
    static inline const QString Provider = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");
    static inline const QString Client = QStringLiteral("{C0000000-0000-0000-0000-000000000002}");
    static inline const QString Piece = QStringLiteral("{U0000000-0000-0000-0000-000000000001}");
    static inline const QString Cola = QStringLiteral("{M0000000-0000-0000-0000-000000000001}");
    static inline const QString Tea = QStringLiteral("{M0000000-0000-0000-0000-000000000002}");
    static inline const QString Cake = QStringLiteral("{M0000000-0000-0000-0000-000000000003}");
};
