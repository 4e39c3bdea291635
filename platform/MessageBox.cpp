#include "platform/MessageBox.h"

#include <QGridLayout>
#include <QGuiApplication>

namespace {

// The title as the window system shows it: Qt appends the application's display name
// ("提示 — 配置数据库").
QString shownTitle(const QString &title)
{
    const QString program = QGuiApplication::applicationDisplayName();
    return program.isEmpty() || program == title ? title : title + QStringLiteral(" \u2014 ") + program;
}

// Room for the title in bold and the frame's buttons beside it.
void fitTitle(QMessageBox &box)
{
    constexpr int FrameButtons = 140;
    QFont bold = box.font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(shownTitle(box.windowTitle())) + FrameButtons;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

QMessageBox::StandardButton showMessageBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, owner);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    fitTitle(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
