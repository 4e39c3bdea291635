/*
 * Builds the splash and about dialog: a frameless 400×250 dialog showing a picture painted in
 * code, with a build label laid over its bottom edge. Each show re-centres it over the visible
 * main window, or else over the primary screen. showSplash handles only non-input events until the
 * window is exposed or the time runs out, then sleeps for the remainder. When the dialog is used
 * as a normal dialog, any key or click closes it.
 */
#include "frame/FlashFrm.h"

#include "frame/MainFrm.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace {

const QSize PictureSize(400, 250);

QPixmap flashPicture()
{
    QPixmap picture(PictureSize);
    QPainter painter(&picture);
    // A vertical gradient, running from the top edge to the bottom edge.
    QLinearGradient gradient(0, 0, 0, PictureSize.height());
    gradient.setColorAt(0, QColor(32, 88, 160));
    gradient.setColorAt(1, QColor(166, 202, 240));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont title = painter.font();
    title.setPixelSize(44);
    title.setBold(true);
    painter.setFont(title);
    // The title fills the band from y 50 to 110, and the program title below it fills y 115 to
    // 155.
    painter.drawText(QRect(0, 50, PictureSize.width(), 60), Qt::AlignCenter, QStringLiteral("VelmarPOS"));
    QFont subtitle = painter.font();
    subtitle.setPixelSize(22);
    subtitle.setBold(false);
    painter.setFont(subtitle);
    const QString name = PosApplication::programTitle();
    painter.drawText(QRect(0, 115, PictureSize.width(), 40), Qt::AlignCenter, name);
    return picture;
}

} // namespace

TFlashFrm::TFlashFrm(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    setFixedSize(PictureSize);
    imgFlash = new QLabel(this);
    // setFixedSize runs first, so rect() already covers the full 400×250 picture here.
    imgFlash->setGeometry(rect());
    imgFlash->setPixmap(flashPicture());
    lblVersion = new QLabel(this);
    QFont font = lblVersion->font();             // the shop's font stands for 宋体
    font.setPixelSize(14);
    lblVersion->setFont(font);
    lblVersion->setAttribute(Qt::WA_TranslucentBackground);
    lblVersion->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // This places the label at x 16, y 250−36 = 214, with width 400−32 = 368 and height 20.
    lblVersion->setGeometry(16, PictureSize.height() - 36, PictureSize.width() - 32, 20);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FormCreate();
}

void TFlashFrm::FormCreate()
{
    lblVersion->setText(QStringLiteral("Build ") + PublicObj->GetAppVersion());
}

void TFlashFrm::centre()
{
    QRect frame(QPoint(), size());
    // MainFrm can be null or hidden during start-up, and then the primary screen's centre is used.
    if (MainFrm && MainFrm->isVisible())
        frame.moveCenter(MainFrm->frameGeometry().center());
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TFlashFrm::showEvent(QShowEvent *event)
{
    // Centring is repeated on every show, so the about box follows the main window.
    centre();
    QDialog::showEvent(event);
}

void TFlashFrm::showSplash(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    show();
    // Only what it takes to paint the window; keys and clicks wait, so they have no effect.
    while (!(windowHandle() && windowHandle()->isExposed()) && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    // Paints synchronously, because the thread is about to sleep and could not paint later.
    repaint();
    // With 2000 ms requested and exposure after 300 ms, the thread sleeps 1700 ms; if the time is
    // already used up, there is no sleep.
    const qint64 rest = milliseconds - clock.elapsed();
    if (rest > 0)
        QThread::msleep(static_cast<unsigned long>(rest));
}

void TFlashFrm::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // Any key closes the dialog; accepting the event keeps it from propagating to the parent.
    close();
}

void TFlashFrm::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Any mouse button closes the dialog in the same way.
    close();
}
