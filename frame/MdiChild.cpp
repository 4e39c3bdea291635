#include "frame/MdiChild.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

QPointer<QMdiArea> &area()
{
    static QPointer<QMdiArea> current;
    return current;
}

QList<QPointer<TMdiChildFrm>> &openChildren()
{
    static QList<QPointer<TMdiChildFrm>> children;
    return children;
}

} // namespace

TMdiChildFrm::TMdiChildFrm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    openChildren().append(this);
}

TMdiChildFrm::~TMdiChildFrm()
{
    if (m_slot && *m_slot == this)
        *m_slot = nullptr;
    openChildren().removeAll(this);
}

void TMdiChildFrm::setMdiArea(QMdiArea *mdiArea) { area() = mdiArea; }

QMdiArea *TMdiChildFrm::mdiArea() { return area(); }

void TMdiChildFrm::showInArea()
{
    QMdiArea *mdi = area();
    if (mdi && !parentWidget()) {
        QMdiSubWindow *sub = mdi->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(windowIcon());
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->show();
        sub->raise();
        mdi->setActiveSubWindow(sub);
    }
    show();
    raise();
    activateWindow();
}

void TMdiChildFrm::closeEvent(QCloseEvent *event)
{
    if (!m_forceClose && !CanClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The sub-window frame goes with its child.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->deleteLater();
}

void TMdiChildFrm::closeWithoutAsking()
{
    m_forceClose = true;
    close();
}

void CloseAllMdiChildren()
{
    const auto children = openChildren();
    for (const QPointer<TMdiChildFrm> &child : children) {
        if (child) {
            child->closeWithoutAsking();
            delete child.data();
        }
    }
}
