/*
 * Pricing helpers shared by the sale order and sale delivery windows. A level is identified by its
 * position in Names(). That position indexes both the material list's price column, used when a
 * single line is looked up, and the price class passed to PublicObj->GetMaterialPrice, used when
 * all lines are re-priced. SetUpBox wires the header box so that only a user's pick calls back
 * into the window's re-pricing. The window then calls RepriceLines with its detail set and grid.
 */
#include "documents/WholesaleLevel.h"

#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/Recordset.h"
#include "platform/TypedInput.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include <memory>
#include <utility>

namespace {

// Kept in the same order as Names(): position i uses LevelColumns[i] and LevelClasses[i]. All
// three have four entries, so any position from Position() that is not negative is in range.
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
    // indexOf gives -1 for a name not in the list, including an empty one.
    return int(Names().indexOf(name));
}

void SetUpBox(QWidget *window, QGridLayout *header, QComboBox *levels, const std::function<void()> &reprice)
{
    levels->addItems(Names());
    // The box's holder stays disabled whatever the box itself is set to in each document state.
    auto *holder = new QWidget(window);
    auto *box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    // replaceWidget hands back the box's old layout item, which is deleted. The holder takes the
    // box's grid cell, and the box is then moved into the holder.
    delete header->replaceWidget(levels, holder);
    box->addWidget(levels);
    // A disabled parent keeps its children disabled, so the window's own enabling of the box per
    // state cannot turn it on.
    holder->setEnabled(PublicObj->IsWholesaleClass);
    // A re-pricing never meets a quantity or price still open in its cell.
    TypedInput::StoreBeforeChoice(window, levels);
    // The flag is shared by both connections. Any index change sets it and queues its reset for
    // the next event-loop turn.
    auto changing = std::make_shared<bool>(false);
    QObject::connect(levels, &QComboBox::currentIndexChanged, window, [window, changing] {
        *changing = true;
        QMetaObject::invokeMethod(window, [changing] { *changing = false; }, Qt::QueuedConnection);
    });
    QObject::connect(levels, &QComboBox::activated, window, [changing, reprice] {
        // activated re-prices only if the index changed in the same turn and then clears the flag.
        // Choosing the level already shown, or an index set by code with no activation, re-prices
        // nothing.
        if (std::exchange(*changing, false))
            reprice();
    });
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
    // Any open edit is posted first, so it is not lost when the cursor moves.
    lines.post();
    const Recordset::Bookmark current = lines.bookmark();
    // Painting is held off while every row changes, and the bookmark and painting are restored on
    // both the normal path and the failure path.
    grid->setUpdatesEnabled(false);
    try {
        for (lines.first(); !lines.eof(); lines.next()) {
            if (position < 0)
                continue;
            // The price comes from PublicObj->GetMaterialPrice by the line's Material_ID and the
            // level's class, not from the window's material list.
            const double price = PublicObj->GetMaterialPrice(lines.text(QStringLiteral("Material_ID")),
                                                             LevelClasses[position]);
            lines.edit();
            lines.setValue(QStringLiteral("Price"), price);
            lines.post();
        }
    } catch (...) {
        lines.gotoBookmark(current);
        grid->setUpdatesEnabled(true);
        // Lines edited before the failure keep their new prices, and the exception reaches the
        // caller.
        throw;
    }
    lines.gotoBookmark(current);
    grid->setUpdatesEnabled(true);
}

} // namespace WholesaleLevel
