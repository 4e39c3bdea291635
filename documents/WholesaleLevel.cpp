#include "documents/WholesaleLevel.h"

#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/Recordset.h"

namespace {

const char *const LevelColumns[] = {"Wholesale_Price", "Wholesale1_Price", "Wholesale2_Price", "Wholesale3_Price"};
constexpr unsigned LevelClasses[] = {3, 4, 5, 6};

} // namespace

namespace WholesaleLevel {

const QStringList &Names()
{
    static const QStringList levels{QStringLiteral("普通批发"), QStringLiteral("一级批发"), QStringLiteral("二级批发"),
                                    QStringLiteral("三级批发")};
    return levels;
}

int Position(const QString &name)
{
    return int(Names().indexOf(name));
}

void LookUpPrice(Recordset &line, const Recordset &materials, int materialRow, int position)
{
    if (position < 0)
        return;
    const int column = materials.fieldIndex(QLatin1String(LevelColumns[position]));
    line.setValue(QStringLiteral("Price"), materials.valueAt(materialRow, column).toDouble());
}

void RepriceLines(Recordset &lines, GridView *grid, int position)
{
    lines.post();
    const Recordset::Bookmark current = lines.bookmark();
    grid->setUpdatesEnabled(false);
    try {
        for (lines.first(); !lines.eof(); lines.next()) {
            if (position < 0)
                continue;
            const double price = PublicObj->GetMaterialPrice(lines.text(QStringLiteral("Material_ID")),
                                                             LevelClasses[position]);
            lines.edit();
            lines.setValue(QStringLiteral("Price"), price);
            lines.post();
        }
    } catch (...) {
        lines.gotoBookmark(current);
        grid->setUpdatesEnabled(true);
        throw;
    }
    lines.gotoBookmark(current);
    grid->setUpdatesEnabled(true);
}

} // namespace WholesaleLevel
