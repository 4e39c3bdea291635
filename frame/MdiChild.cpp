#include "frame/MdiChild.h"

#include "platform/TypedInput.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>

namespace {

QPointer<QMdiArea> &area()
{
    static QPointer<QMdiArea> current;
    return current;
}

// Open children in the order they were made.
QList<TMdiChildFrm *> &openChildren()
{
    static QList<TMdiChildFrm *> children;
    return children;
}

// Open children, the front one first: the area's stacking order, then those outside it.
QList<QPointer<TMdiChildFrm>> childrenFrontFirst()
{
    QList<QPointer<TMdiChildFrm>> result;
    if (QMdiArea *mdi = area()) {
        const QList<QMdiSubWindow *> stack = mdi->subWindowList(QMdiArea::StackingOrder);
        for (auto it = stack.crbegin(); it != stack.crend(); ++it)
            if (auto *child = qobject_cast<TMdiChildFrm *>((*it)->widget()))
                result.append(child);
    }
    for (TMdiChildFrm *child : openChildren())
        if (!result.contains(child))
            result.append(child);
    return result;
}

} // namespace

TMdiChildFrm::TMdiChildFrm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    openChildren().append(this);
}

TMdiChildFrm::~TMdiChildFrm()
{
    if (m_clearInstance)
        m_clearInstance();
    openChildren().removeAll(this);
}

void TMdiChildFrm::setMdiArea(QMdiArea *mdiArea) { area() = mdiArea; }

QMdiArea *TMdiChildFrm::mdiArea() { return area(); }

QMdiSubWindow *TMdiChildFrm::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void TMdiChildFrm::showInArea()
{
    QMdiArea *mdi = area();
    if (mdi && !parentWidget()) {
        QMdiSubWindow *sub = mdi->addSubWindow(this, subWindowFlags());
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(windowIcon());
        if (opensMaximized())
            sub->showMaximized();
    }
    if (QMdiSubWindow *sub = subWindow()) {
        sub->show();
        sub->raise();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    }
    show();
    raise();
    activateWindow();
}

// What is still typed in a cell counts as a change before the window is asked.
bool TMdiChildFrm::MayClose()
{
    return TypedInput::Store(this) && CanClose();
}

void TMdiChildFrm::closeEvent(QCloseEvent *event)
{
    if (!m_forceClose && !MayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The sub-window frame goes with its child.
    if (QMdiSubWindow *sub = subWindow())
        sub->deleteLater();
}

void TMdiChildFrm::closeWithoutAsking()
{
    m_forceClose = true;
    close();
}

bool AskMdiChildrenToClose()
{
    const auto children = childrenFrontFirst();
    return std::all_of(children.cbegin(), children.cend(), [](const QPointer<TMdiChildFrm> &child) {
        return !child || child->MayClose();
    });
}

void CloseAllMdiChildren()
{
    QList<QPointer<TMdiChildFrm>> children;
    for (TMdiChildFrm *child : openChildren())
        children.prepend(child);
    for (const QPointer<TMdiChildFrm> &child : children) {
        if (!child)
            continue;
        child->closeWithoutAsking();
        // Freed now, not at the next turn of the event loop, so that a window opened next
        // is a fresh one.
        QWidget *frame = child->subWindow();
        delete (frame ? frame : child.data());
    }
}
