#pragma once

#include <QComboBox>

class QLineEdit;
class Recordset;

// A code chosen from a list of codes and names, with a box beside it that shows the chosen name.
// The list opens as wide as its rows need, whatever the width of the box: a long code and a
// 40-character name are read whole. The name box is the program's to fill; a person reads it
// from its start (NameBox.h).
class LookupCombo : public QComboBox
{
    Q_OBJECT
public:
    // Lists rows by their fields `keyField`, `codeField` and `nameField`; `captions` head the code
    // and the name column of the list.
    LookupCombo(const QString &keyField, const QString &codeField, const QString &nameField,
                const QStringList &captions, QWidget *parent);

    QLineEdit *nameBox() const { return m_nameBox; }

    // Lists the rows of `rows`; none when null.
    void setRows(const Recordset *rows);
    // Shows the row that holds `key`, and its name; nothing for a null key or one not listed.
    void showKey(const QVariant &key);

    void showPopup() override;

private:
    void showName(int index);
    void fitListToRows();

    QString m_keyField;
    QString m_codeField;
    QString m_nameField;
    QLineEdit *m_nameBox;
};
