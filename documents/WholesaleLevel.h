#pragma once

#include <QStringList>

class GridView;
class Recordset;

// The wholesale levels of sale deliveries and sale orders: a level picks the price column of
// the material list and the price class of the look-ups, by its position in the list.
namespace WholesaleLevel {

const QStringList &Names();
int Position(const QString &name);   // -1 when the name is none of the levels

// The level's price of a material from the window's material list; `fallback` when the level
// is none of the list.
double ListPrice(const Recordset &materials, const QString &materialId, int position, double fallback);

// Every line priced anew from the database for the level. A failed read stops the walk; the
// lines before it keep their new prices.
void RepriceLines(Recordset &lines, GridView *grid, int position);

} // namespace WholesaleLevel
