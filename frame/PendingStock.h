#pragma once

#include <QLabel>
#include <QString>

// Stock values that a take-back left to the queue (db/STOCK.md, Taking a posting back): a window
// that reads costs or values runs the queue to its end first, and names the stock rows that
// other sessions still hold, so a provisional figure is never shown as final.
namespace PendingStock {

// Runs the queue on the program's connection, under the busy cursor; the stock rows still
// pending. Server errors pass through; what is left stays queued.
int RunQueue();
// Runs the queue for a bill of the document: raises the notice when some of its lines are still
// pending afterwards.
void RunQueueForDocument(const QString &documentId);
// "尚有N个库存的成本在重算中，成本与金额稍后才准确。"
QString Notice(int pending);

} // namespace PendingStock

// The notice line of a window that shows stock values: hidden while nothing is pending.
class TPendingStockLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TPendingStockLabel(QWidget *parent);

    // Runs the queue and shows what is still pending; the stock rows still pending.
    int RunQueue();
    void ShowPending(int pending);
};
