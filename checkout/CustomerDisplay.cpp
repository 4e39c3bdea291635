/*
 * Drives a customer display on a serial port. Each call does nothing unless PublicObj exists and
 * supports a display. OpenPort opens the configured device write-only at 2400 baud, no parity, 8
 * data bits and one stop bit. The Show methods send a number command and then a lamp command. The
 * second command goes only if the first was written whole. CustomerDisplayScope creates the global
 * instance and deletes it again.
 */
#include "checkout/CustomerDisplay.h"

#include "frame/Public.h"
#include "platform/Money.h"
#include "platform/Settings.h"

#include <QSerialPort>

// In this code, only CustomerDisplayScope sets and clears this pointer.
TCustomerDisplay *CustomerDisplay = nullptr;

namespace {

constexpr int DrainMilliseconds = 200;

bool displayOn()
{
    // A missing PublicObj counts as having no display.
    return PublicObj && PublicObj->IsSupportDisplay;
}

} // namespace

TCustomerDisplay::TCustomerDisplay() : m_port(std::make_unique<QSerialPort>()) {}

TCustomerDisplay::~TCustomerDisplay()
{
    // Closing drains pending bytes first, so the last command is not cut off.
    closePort();
}

void TCustomerDisplay::closePort()
{
    if (!displayOn() || !m_port || !m_port->isOpen())
        return;
    drain();
    m_port->close();
}

void TCustomerDisplay::OpenPort()
{
    if (!displayOn() || !m_port)
        return;
    const QString device = Settings::serialPortDevice(quint16(PublicObj->DisplayCOM));
    // A port already open on the same device is kept. One open on another device is closed and
    // opened anew.
    if (m_port->isOpen()) {
        if (m_port->portName() == device)
            return;
        m_port->close();
    }
    m_port->setPortName(device);
    // If opening fails, the port stays closed, and later writes return false.
    if (!m_port->open(QIODevice::WriteOnly))
        return;
    // If any setting fails, the port is closed rather than left half-configured.
    if (!m_port->setBaudRate(QSerialPort::Baud2400) || !m_port->setParity(QSerialPort::NoParity)
        || !m_port->setDataBits(QSerialPort::Data8) || !m_port->setStopBits(QSerialPort::OneStop))
        m_port->close();
}

void TCustomerDisplay::Reset()
{
    if (displayOn())
        write(QByteArray("\x1B\x40", 2));
}

// The last bytes of the window's end must reach the display before the program goes on.
void TCustomerDisplay::Clear()
{
    if (!displayOn())
        return;
    // The second command follows only if the first was written whole.
    if (write(QByteArray("\x0C", 1)))
        write(QByteArray("\x1B\x73\x30", 3));
    drain();
}

void TCustomerDisplay::ShowPrice(double value) { showValue(value, '1'); }
void TCustomerDisplay::ShowTotal(double value) { showValue(value, '2'); }
void TCustomerDisplay::ShowTendered(double value) { showValue(value, '3'); }
void TCustomerDisplay::ShowChange(double value) { showValue(value, '4'); }

QByteArray TCustomerDisplay::NumberText(double value)
{
    // The cents the till shows, so the customer is asked for what the display says.
    return Money::Text(value).rightJustified(8, u' ').toLatin1();
}

void TCustomerDisplay::showValue(double value, char lamp)
{
    if (!displayOn())
        return;
    // A failed number command skips the lamp command, so the lamp does not change for a value that
    // was not shown.
    if (write(QByteArray("\x1B\x51\x41", 3) + NumberText(value) + '\x0D'))
        write(QByteArray("\x1B\x73", 2) + lamp);
}

// Flushed at once, so each command leaves the port as a write of its own.
bool TCustomerDisplay::write(const QByteArray &bytes)
{
    if (!m_port || !m_port->isOpen())
        return false;
    // A partial write counts as a failure, so the caller sends nothing further.
    if (m_port->write(bytes) != bytes.size())
        return false;
    // flush() pushes buffered bytes out without waiting for them to be sent.
    m_port->flush();
    return true;
}

void TCustomerDisplay::drain()
{
    // Waits at most 200 ms, and only while bytes remain unsent. A timeout is ignored.
    if (m_port && m_port->isOpen() && m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(DrainMilliseconds);
}

CustomerDisplayScope::CustomerDisplayScope()
{
    CustomerDisplay = new TCustomerDisplay;
}

CustomerDisplayScope::~CustomerDisplayScope()
{
    // Cleared after deletion, so later checks of the pointer see no display.
    delete CustomerDisplay;
    CustomerDisplay = nullptr;
}
