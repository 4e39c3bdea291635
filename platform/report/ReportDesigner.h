#pragma once

#include "platform/NumberBox.h"
#include "platform/report/Report.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;
class DesignCanvas;

// The designer of one report: page settings, variables, bands and their objects, with a drawing
// of the layout. It edits the report's layout in place; saving goes through the settings'
// handler. There is one page per layout, so pages are never added or deleted here; new and
// open are offered only when the restrictions allow them. A change to the layout as it was loaded
// or last saved is dropped (close, new, open) only when the person says so.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(Report &report, const DesignerSettings &settings, QWidget *parent = nullptr);

    bool saved() const { return m_saved; }

    // Selection, for the commands below and for tests.
    void selectBand(int band);
    void selectObject(int object);

public slots:
    void saveReport(bool saveAs);
    void addBand(BandType type);
    void removeBand();
    void addObject(ObjectType type);
    void removeObject();
    void addVariable();
    void removeVariable();

protected:
    void done(int result) override;

private:
    void requireNumbers();
    bool changed() const;
    bool mayDrop(const QString &question);
    void markUnchanged();

    QWidget *buildPagePanel();
    QWidget *buildVariablePanel();
    QWidget *buildBandPanel();
    QWidget *buildObjectPanel();
    void buildActions();
    void newReport();
    void openReport();
    void preview();

    void reloadAll();
    void reloadBands();
    void reloadObjects();
    void showBand();
    void showObject();
    void pageEdited();
    void limitPage();
    void bandEdited();
    void objectEdited();
    void variablesEdited();
    void pickPicture();
    void refreshCanvas();
    ReportBand *band();
    ReportObject *object();

    Report &m_report;
    DesignerSettings m_settings;
    bool m_saved = false;
    bool m_loading = false;
    QByteArray m_unchanged;             // the layout as loaded or last saved
    int m_band = -1;
    int m_object = -1;

    NumberBox *m_pageWidth, *m_pageHeight, *m_left, *m_top, *m_right, *m_bottom;
    QTableWidget *m_variables;
    QListWidget *m_bands;
    QComboBox *m_newBandType;
    QLineEdit *m_dataset;
    NumberBox *m_bandHeight;
    QListWidget *m_objects;
    QComboBox *m_newObjectType;
    NumberBox *m_x, *m_y, *m_width, *m_height, *m_size, *m_lineWidth;
    QLineEdit *m_text, *m_font;
    QCheckBox *m_bold, *m_frame, *m_showText;
    QComboBox *m_align, *m_symbology;
    WholeNumberBox *m_decimals;
    QPushButton *m_picture;
    QWidget *m_objectForm;
    DesignCanvas *m_canvas;
};
