#pragma once

#include <QStringList>

#include <functional>

class GridView;
class QComboBox;
class QGridLayout;
class QWidget;
class Recordset;

// The wholesale levels of sale deliveries and sale orders: a level picks the price column of
// the material list and the price class of the look-ups, by its position in the list.
namespace WholesaleLevel {

const QStringList &Names();
int Position(const QString &name);   // -1 when the name is none of the levels

// Fills `levels`, the level box of `window`'s header `header`, with the levels. Only a level the
// user picks runs `reprice`, not one shown for a loaded document, and it is picked only once what
// is typed in a line is stored. Without wholesale classes the box stays disabled.
void SetUpBox(QWidget *window, QGridLayout *header, QComboBox *levels, const std::function<void()> &reprice);

// The look-up's price of a found material (row `materialRow` of the window's material list):
// the level's price column; with no level the line keeps the price it has.
void LookUpPrice(Recordset &line, const Recordset &materials, int materialRow, int position);

// Every line priced anew from the database for the level. A failed read stops the walk; the
// lines before it keep their new prices.
void RepriceLines(Recordset &lines, GridView *grid, int position);

} // namespace WholesaleLevel
