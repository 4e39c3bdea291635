/*
 * Reads and writes the JSON form of a report layout, and maps band, object and alignment types to
 * their file names and captions. fromJson checks the format name and version, then hands each part
 * to Reader. Reader checks every key's type and range against LayoutLimits and throws one message
 * naming the source; a missing key keeps the struct default. toJson writes every page key and
 * every variable and band, but only the keys each object type uses, so reading the file back
 * restores the other keys to their defaults.
 */
#include "platform/report/ReportLayout.h"

#include "platform/AppException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace {

const QString FormatName = QStringLiteral("VelmarReport");
// Reading accepts only this exact version: a missing version reads as 0 and fails, and a higher
// one is out of range.
constexpr int FormatVersion = 1;

struct BandName { BandType type; const char *name; const char *caption; };
// name is the key in the file and caption is the text shown to people. Lookups scan the table in
// both directions, and a type missing from it gets an empty name.
constexpr std::array<BandName, 6> BandNames{{
    {BandType::ReportTitle, "reportTitle", "报表标题"},
    {BandType::PageHeader, "pageHeader", "页眉"},
    {BandType::MasterData, "masterData", "主数据"},
    {BandType::DetailData, "detailData", "明细数据"},
    {BandType::PageFooter, "pageFooter", "页脚"},
    {BandType::Summary, "summary", "报表合计"},
}};

struct ObjectName { ObjectType type; const char *name; const char *caption; };
constexpr std::array<ObjectName, 5> ObjectNames{{
    {ObjectType::Text, "text", "文本"},
    {ObjectType::Line, "line", "直线"},
    {ObjectType::Rect, "rect", "矩形"},
    {ObjectType::Picture, "picture", "图片"},
    {ObjectType::Barcode, "barcode", "条码"},
}};

// Left and any unmatched value both fall through to "left".
const char *alignName(TextAlign align)
{
    switch (align) {
    case TextAlign::Center: return "center";
    case TextAlign::Right: return "right";
    case TextAlign::Left: break;
    }
    return "left";
}

// Reads one JSON document; every structural fault raises the one message naming the source.
class Reader
{
public:
    explicit Reader(const QString &source) : m_source(source) {}

    // Every fault gives the same message, so the message does not say which key was wrong.
    [[noreturn]] void fail() const
    {
        throw AppException(QStringLiteral("报表风格文件“%1”已损坏或不是本系统的报表格式！").arg(m_source));
    }

    QJsonObject object(const QJsonValue &value) const
    {
        if (!value.isObject())
            fail();
        return value.toObject();
    }

    // A missing array reads as empty, but a key present with any other kind of value fails.
    QJsonArray array(const QJsonObject &o, const char *key) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail();
        return v.toArray();
    }

    // Both bounds are inclusive. JSON integers also pass isDouble.
    double number(const QJsonObject &o, const char *key, double fallback, double min, double max) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble() || v.toDouble() < min || v.toDouble() > max)
            fail();
        return v.toDouble();
    }

    QString text(const QJsonObject &o, const char *key, const QString &fallback = {}) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            fail();
        return v.toString();
    }

    bool flag(const QJsonObject &o, const char *key, bool fallback) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail();
        return v.toBool();
    }

    PageSettings page(const QJsonObject &o) const
    {
        PageSettings p;
        p.width = number(o, "width", p.width, 1, LayoutLimits::Length);
        p.height = number(o, "height", p.height, 1, LayoutLimits::Length);
        p.left = number(o, "left", p.left, 0, LayoutLimits::Margin);
        p.top = number(o, "top", p.top, 0, LayoutLimits::Margin);
        p.right = number(o, "right", p.right, 0, LayoutLimits::Margin);
        p.bottom = number(o, "bottom", p.bottom, 0, LayoutLimits::Margin);
        // The margins must leave some printable area: a width of 210 with left 100 and right 110
        // fails because 210 >= 210.
        if (p.left + p.right >= p.width || p.top + p.bottom >= p.height)
            fail();
        return p;
    }

    // type is required, because a missing one reads as empty text and objectType rejects it. width
    // and height may be negative so that a line from (x, y) to (x + width, y + height) can run up
    // or left. decimals is truncated by int: 2.7 becomes 2.
    ReportObject reportObject(const QJsonObject &o) const
    {
        ReportObject r;
        r.type = objectType(text(o, "type"));
        r.x = number(o, "x", r.x, 0, LayoutLimits::Length);
        r.y = number(o, "y", r.y, 0, LayoutLimits::Length);
        r.width = number(o, "width", r.width, -LayoutLimits::Length, LayoutLimits::Length);
        r.height = number(o, "height", r.height, -LayoutLimits::Length, LayoutLimits::Length);
        r.text = text(o, "text");
        r.font = text(o, "font", r.font);
        r.size = number(o, "size", r.size, 1, LayoutLimits::FontSize);
        r.bold = flag(o, "bold", r.bold);
        r.align = textAlign(text(o, "align", QStringLiteral("left")));
        r.frame = flag(o, "frame", r.frame);
        r.decimals = int(number(o, "decimals", r.decimals, -1, LayoutLimits::Decimals));
        r.lineWidth = number(o, "lineWidth", r.lineWidth, 0, LayoutLimits::LineWidth);
        r.image = QByteArray::fromBase64(text(o, "image").toLatin1());
        r.symbology = text(o, "symbology", r.symbology);
        r.showText = flag(o, "showText", r.showText);
        return r;
    }

    // dataset is read for every band type but written only for data bands, so a dataset on any
    // other band is lost on saving.
    ReportBand band(const QJsonObject &o) const
    {
        ReportBand b;
        b.type = bandType(text(o, "type"));
        b.dataset = text(o, "dataset");
        b.height = number(o, "height", b.height, 0, LayoutLimits::Length);
        for (const QJsonValue &v : array(o, "objects"))
            b.objects.append(reportObject(object(v)));
        return b;
    }

    ReportVariable variable(const QJsonObject &o) const
    {
        ReportVariable v{text(o, "name"), text(o, "value")};
        // A name of only blanks fails. Duplicate names are kept, and variableIndex finds the first
        // of them.
        if (v.name.trimmed().isEmpty())
            fail();
        return v;
    }

private:
    // Matching is case-sensitive: "PageHeader" is refused.
    BandType bandType(const QString &name) const
    {
        for (const BandName &b : BandNames)
            if (name == QLatin1String(b.name))
                return b.type;
        fail();
    }

    ObjectType objectType(const QString &name) const
    {
        for (const ObjectName &n : ObjectNames)
            if (name == QLatin1String(n.name))
                return n.type;
        fail();
    }

    TextAlign textAlign(const QString &name) const
    {
        for (TextAlign a : {TextAlign::Left, TextAlign::Center, TextAlign::Right})
            if (name == QLatin1String(alignName(a)))
                return a;
        fail();
    }

    QString m_source;
};

// Writes only the keys the object's type uses; for example, a line's text or a text's image is not
// saved.
QJsonObject objectJson(const ReportObject &r)
{
    QJsonObject o{{"type", objectTypeName(r.type)},
                  {"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
    switch (r.type) {
    case ObjectType::Text:
        o.insert("text", r.text);
        o.insert("font", r.font);
        o.insert("size", r.size);
        o.insert("bold", r.bold);
        o.insert("align", QLatin1String(alignName(r.align)));
        o.insert("frame", r.frame);
        o.insert("decimals", r.decimals);
        break;
    case ObjectType::Line:
    case ObjectType::Rect:
        o.insert("lineWidth", r.lineWidth);
        break;
    case ObjectType::Picture:
        o.insert("image", QString::fromLatin1(r.image.toBase64()));
        break;
    case ObjectType::Barcode:
        o.insert("text", r.text);
        o.insert("symbology", r.symbology);
        o.insert("showText", r.showText);
        break;
    }
    return o;
}

} // namespace

ReportLayout ReportLayout::fromJson(const QByteArray &json, const QString &source)
{
    const Reader reader(source);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // JSON syntax errors and roots that are not objects both give the same corrupt-file message.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        reader.fail();
    const QJsonObject root = doc.object();
    if (reader.text(root, "format") != FormatName || reader.number(root, "version", 0, 0, FormatVersion) != FormatVersion)
        reader.fail();

    ReportLayout layout;
    // Without "page", the page keeps its defaults of 210 by 297 with 10 margins; a "page" that is
    // not an object fails.
    if (root.contains(QLatin1String("page")))
        layout.page = reader.page(reader.object(root.value(QLatin1String("page"))));
    for (const QJsonValue &v : reader.array(root, "variables"))
        layout.variables.append(reader.variable(reader.object(v)));
    // Bands are appended in file order, which sets their printing order within each kind.
    for (const QJsonValue &v : reader.array(root, "bands"))
        layout.bands.append(reader.band(reader.object(v)));
    return layout;
}

QByteArray ReportLayout::toJson() const
{
    QJsonArray vars;
    for (const ReportVariable &v : variables)
        vars.append(QJsonObject{{"name", v.name}, {"value", v.value}});
    QJsonArray bandList;
    for (const ReportBand &b : bands) {
        QJsonArray objects;
        for (const ReportObject &r : b.objects)
            objects.append(objectJson(r));
        QJsonObject band{{"type", bandTypeName(b.type)}, {"height", b.height}, {"objects", objects}};
        if (b.isData())
            band.insert("dataset", b.dataset);
        bandList.append(band);
    }
    const QJsonObject root{
        {"format", FormatName},
        {"version", FormatVersion},
        {"page", QJsonObject{{"width", page.width}, {"height", page.height}, {"left", page.left},
                             {"top", page.top}, {"right", page.right}, {"bottom", page.bottom}}},
        {"variables", vars},
        {"bands", bandList}};
    // Indented output; Qt writes it as UTF-8.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Returns the first match, ignoring case, so "title" finds "Title".
int ReportLayout::variableIndex(const QString &name) const
{
    for (int i = 0; i < variables.size(); ++i)
        if (variables.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString bandTypeName(BandType type)
{
    for (const BandName &b : BandNames)
        if (b.type == type)
            return QLatin1String(b.name);
    return {};
}

QString bandCaption(BandType type)
{
    for (const BandName &b : BandNames)
        if (b.type == type)
            return QString::fromUtf8(b.caption);
    return {};
}

QString objectTypeName(ObjectType type)
{
    for (const ObjectName &n : ObjectNames)
        if (n.type == type)
            return QLatin1String(n.name);
    return {};
}

QString objectCaption(ObjectType type)
{
    for (const ObjectName &n : ObjectNames)
        if (n.type == type)
            return QString::fromUtf8(n.caption);
    return {};
}
