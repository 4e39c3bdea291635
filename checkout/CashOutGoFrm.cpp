/*
 * The outgo dialog: it passes direction -1 and builds the window.
 */
#include "checkout/CashOutGoFrm.h"

TCashOutGoFrm::TCashOutGoFrm(QWidget *owner) : TCashFrm(QStringLiteral("现金支出"), -1, owner)
{
    FormCreate();
}
