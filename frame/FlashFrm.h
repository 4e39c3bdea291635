#pragma once

#include <QDialog>

class QLabel;

// The program's picture with its version: the splash at start-up and the about box.
class TFlashFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TFlashFrm(QWidget *parent = nullptr);

    // Shows the splash for `milliseconds` without handling input, then returns.
    void showSplash(int milliseconds);

    QLabel *imgFlash = nullptr;
    QLabel *lblVersion = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void FormCreate();
    void centre();
};
