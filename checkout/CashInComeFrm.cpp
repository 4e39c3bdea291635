/*
 * The income dialog: it passes direction 1 and builds the window.
 */
#include "checkout/CashInComeFrm.h"

TCashInComeFrm::TCashInComeFrm(QWidget *owner) : TCashFrm(QStringLiteral("现金收入"), 1, owner)
{
    FormCreate();
}
