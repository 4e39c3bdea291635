/*
 * Process-wide registry of window openers, keyed by lower-cased action name. It lives in one
 * function-local static table. add fills or replaces an entry, contains and open read it, and open
 * raises an AppException for a name with no opener. owner hands modal windows the main window.
 */
#include "frame/ActionOpeners.h"
#include "frame/MainFrm.h"
#include "platform/AppException.h"

#include <QHash>

#include <utility>

namespace {

QHash<QString, ActionOpeners::Opener> &openers()
{
    static QHash<QString, ActionOpeners::Opener> table;
    return table;
}

// Lower-casing makes "atSale" and "ATSALE" the same key.
QString key(const QString &actionName) { return actionName.toLower(); }

} // namespace

namespace ActionOpeners {

Opener add(const QString &actionName, Opener opener)
{
    Opener &slot = openers()[key(actionName)];
    // operator[] inserts an empty opener for a new name, so the first add of a name returns an
    // empty function.
    return std::exchange(slot, std::move(opener));
}

bool contains(const QString &actionName)
{
    // value() gives an empty function for an unknown name, so a name registered with an empty
    // opener also counts as absent.
    return bool(openers().value(key(actionName)));
}

void open(const QString &actionName)
{
    const Opener opener = openers().value(key(actionName));
    if (!opener)
        throw AppException(QStringLiteral("该功能尚未提供！"));
    opener();
}

QWidget *owner() { return MainFrm; }

} // namespace ActionOpeners
