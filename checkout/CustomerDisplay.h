#pragma once

#include <QByteArray>

#include <memory>

class QSerialPort;

// The customer pole display on a serial port (2400 baud, 8N1). Every operation does nothing
// unless the options say a display is present, and swallows every failure of the port: a
// missing display never disturbs a sale.
class TCustomerDisplay
{
public:
    TCustomerDisplay();
    ~TCustomerDisplay();
    TCustomerDisplay(const TCustomerDisplay &) = delete;
    TCustomerDisplay &operator=(const TCustomerDisplay &) = delete;

    void OpenPort();
    void Reset();
    void Clear();
    void ShowPrice(double value);
    void ShowTotal(double value);
    void ShowTendered(double value);
    void ShowChange(double value);

    // The number as the display shows it: the money text, '.' as separator, right-aligned
    // in eight characters ("%8.2f").
    static QByteArray NumberText(double value);

private:
    void showValue(double value, char lamp);
    // One write to the port; false when it failed, so the steps after it are skipped.
    bool write(const QByteArray &bytes);
    // Waits a moment for buffered bytes to leave the port.
    void drain();
    void closePort();

    std::unique_ptr<QSerialPort> m_port;
};

extern TCustomerDisplay *CustomerDisplay;

// Holds CustomerDisplay from program start to program end.
class CustomerDisplayScope
{
public:
    CustomerDisplayScope();
    ~CustomerDisplayScope();
    CustomerDisplayScope(const CustomerDisplayScope &) = delete;
    CustomerDisplayScope &operator=(const CustomerDisplayScope &) = delete;
};
