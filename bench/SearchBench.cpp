// Searches, statistics, partner lists, bills and the look-up lists of the document windows on a
// shop's year: each window's statement beside plain SQL giving the same rows. The rows are
// compared first; then each statement runs several times and the median counts.

#include "support/YearData.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// The value already carries its quotes, so it is pasted straight into SQL text.
const QString Retail = QStringLiteral("'{00000000-0000-0000-0000-000000000000}'");

// Doubles each single quote and wraps the text in quotes: O'Neil becomes 'O''Neil'.
QString q(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// One table row: the name is printed and matched against the filters, the window statement is
// always run and timed, and the plain statement, when present, is compared row by row and timed
// the same number of times.
struct Case
{
    QString name;
    QString window;
    QString plain;      // empty: no hand-written counterpart
};

// ---------------------------------------------------------------- document searches

struct SearchKind
{
    // Gets uv_ in front and Mst or Full after it when the window statements are built.
    QString view;           // uv_PurchaseIn...
    // Compared with OperateMst.Code_Type in the plain statements.
    QString code;           // GS, XF, RK, CK
    // Also orders by Customer_No first, on both sides.
    bool partner;           // the views carry the partner's columns
    bool custNote;          // the posted sale search adds the customer's note number
};

// Four search kinds. Only SaleOut adds the note number, and the stock-in and stock-out kinds carry
// no partner.
const SearchKind Kinds[] = {
    {QStringLiteral("PurchaseIn"), QStringLiteral("GS"), true, false},
    {QStringLiteral("SaleOut"), QStringLiteral("XF"), true, true},
    {QStringLiteral("StoreIn"), QStringLiteral("RK"), false, false},
    {QStringLiteral("StoreOut"), QStringLiteral("CK"), false, false},
};

// difference compares cells by position, so this list has to line up column for column with the
// Mst view for the rows to count as equal.
QString headColumns(const SearchKind &k)
{
    QString columns = QStringLiteral("m.OperateMst_ID, m.Department_ID, ");
    if (k.partner)
        columns += QStringLiteral("m.Customer_ID, ");
    columns += QStringLiteral("m.Is_Hung, m.Flow_No, m.Operate_No, m.Operate_Date, m.Operate_Type, ");
    if (k.partner)
        columns += QStringLiteral("c.Customer_No, c.Customer_Name, ");
    // A document without lines gets null sums from the lateral join, so they are shown as 0.
    columns += QStringLiteral("coalesce(t.Qty, 0) as Qty, coalesce(t.Amount, 0) as Amount, ");
    if (k.partner) {
        // A null discount counts as 100: an amount of 200 with discount 85 gives 200 * 85 / 100 =
        // 170.
        columns += QStringLiteral("m.Discount, coalesce(t.Amount, 0) * coalesce(m.Discount, 100) / 100 as This_Amount, m.Is_Cash, ");
        // Only the sale kind has a wholesale type.
        if (k.code == QLatin1String("XF"))
            columns += QStringLiteral("m.Wholesale_Type, ");
        columns += QStringLiteral("m.Original_No, ");
    }
    columns += QStringLiteral("m.Operator, m.Remark, d.Department_Name, m.Creator, m.Create_Time");
    return columns;
}

// The inner join on OperateDtl gives one row per line, so documents without lines do not appear
// here.
QString fullColumns(const SearchKind &k)
{
    QString columns = QStringLiteral("m.OperateMst_ID, m.Department_ID, ");
    if (k.partner)
        columns += QStringLiteral("m.Customer_ID, ");
    columns += QStringLiteral("m.Is_Hung, m.Flow_No, m.Operate_No, m.Operate_Date, m.Operate_Type, ");
    if (k.partner) {
        columns += QStringLiteral("c.Customer_No, c.Customer_Name, m.Discount, m.Is_Cash, ");
        if (k.code == QLatin1String("XF"))
            columns += QStringLiteral("m.Wholesale_Type, ");
        columns += QStringLiteral("m.Original_No, ");
    }
    columns += QStringLiteral("m.Operator, l.OperateDtl_ID, l.Material_ID, l.Record_Number, mt.Material_No, "
                              "mt.Material_Name, u.Unit_Name, l.Color, l.Spec, l.Qty, l.Price, l.Amount, ");
    if (k.partner)
        columns += QStringLiteral("l.Order_No, ");
    columns += QStringLiteral("l.Remark, d.Department_Name, m.Creator, m.Create_Time");
    return columns;
}

// dept arrives already quoted by q. Both date ends are inclusive.
QString headWhere(const SearchKind &k, const QString &dept, bool hung, const char *from, const char *to)
{
    // The hung flag becomes a boolean literal, and the dates are pasted in quotes, as Operate_Date
    // text.
    return QStringLiteral(" where m.Code_Type = '%1' and m.Department_ID = %2 and m.Is_Hung = %3"
                          " and m.Operate_Date >= '%4' and m.Operate_Date <= '%5'")
        .arg(k.code, dept, hung ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(from), QLatin1String(to));
}

// The column is left unqualified so the text fits a query on a single view. addCashCases qualifies
// a copy for its join.
QString searchCondition(const char *from, const char *to)
{
    return QStringLiteral("Operate_Date>='%1' and Operate_Date<='%2'").arg(QLatin1String(from), QLatin1String(to));
}

// 4 kinds × hung or posted × month or year × layered or detailed gives 32 cases.
void addSearchCases(QList<Case> &cases, const QString &dept)
{
    const struct { const char *name; const char *from; const char *to; } ranges[] = {
        {"one month", YearData::MonthFrom, YearData::MonthTo}, {"one year", YearData::YearFrom, YearData::YearTo}};
    for (const SearchKind &k : Kinds) {
        for (bool hung : {true, false}) {
            for (const auto &range : ranges) {
                const QString label = QStringLiteral("%1 %2, %3").arg(k.view, hung ? QStringLiteral("hung") : QStringLiteral("posted"),
                                                                      QLatin1String(range.name));
                // Opens the parenthesis that the window text closes after the date condition.
                const QString hungTerm = hung ? QStringLiteral(" and Is_Hung=true and (") : QStringLiteral(" and Is_Hung=false and (");
                // Only the posted sale search adds the note number.
                const bool custNote = k.custNote && !hung;
                const QString selectHead = custNote ? QStringLiteral(" select *,udf_GetCustNoteNo(OperateMst_ID) as CustNote_No from ")
                                                    : QStringLiteral(" select * from ");
                // Partner kinds sort by partner code, then newest flow number. The others sort by
                // flow number alone.
                const QString order = k.partner ? QStringLiteral(" order by Customer_No, Flow_No desc") : QStringLiteral(" order by Flow_No desc");
                const QString plainOrder = k.partner ? QStringLiteral(" order by c.Customer_No, m.Flow_No desc") : QStringLiteral(" order by m.Flow_No desc");
                // The plain side takes the note number from Original_No as text, empty when null.
                // The comparison then checks it against the function's column.
                const QString note = custNote ? QStringLiteral(", coalesce(m.Original_No::varchar, '') as CustNote_No") : QString();
                const QString window = selectHead + QStringLiteral("uv_") + k.view + QStringLiteral("Mst where Department_ID=") + dept
                    + hungTerm + searchCondition(range.from, range.to) + QStringLiteral(")") + order;
                const QString plain = QStringLiteral("select ") + headColumns(k) + note
                    + QStringLiteral(" from OperateMst m left join Customer c on c.Customer_ID = m.Customer_ID"
                                     " left join Department d on d.Department_ID = m.Department_ID"
                                     " left join lateral (select sum(x.Qty) as Qty, sum(x.Amount) as Amount from OperateDtl x"
                                     " where x.OperateMst_ID = m.OperateMst_ID) t on true")
                    + headWhere(k, dept, hung, range.from, range.to) + plainOrder;
                // The layered case uses the Mst view: one row per document, with summed quantity
                // and amount.
                cases.append({label + QStringLiteral(", layered"), window, plain});

                // Record_Number breaks ties between the lines of one document, so both sides list
                // lines in the same order.
                const QString fullWindow = selectHead + QStringLiteral("uv_") + k.view + QStringLiteral("Full where Department_ID=") + dept
                    + hungTerm + searchCondition(range.from, range.to) + QStringLiteral(")") + order + QStringLiteral(", Record_Number");
                const QString fullPlain = QStringLiteral("select ") + fullColumns(k) + note
                    + QStringLiteral(" from OperateMst m join OperateDtl l on l.OperateMst_ID = m.OperateMst_ID"
                                     " left join Material mt on mt.Material_ID = l.Material_ID left join Unit u on u.Unit_ID = l.Unit_ID"
                                     " left join Customer c on c.Customer_ID = m.Customer_ID"
                                     " left join Department d on d.Department_ID = m.Department_ID")
                    + headWhere(k, dept, hung, range.from, range.to) + plainOrder + QStringLiteral(", l.Record_Number");
                // The detailed case uses the Full view: one row per line.
                cases.append({label + QStringLiteral(", detailed"), fullWindow, fullPlain});
            }
        }
    }
}

// ---------------------------------------------------------------- transfers and the cash book

void addTransferCases(QList<Case> &cases, const QString &dept)
{
    // Transfers out and in, searched over the month only.
    const struct { const char *name; const char *view; const char *code; } kinds[] = {
        {"transfer-out", "uv_TransferOut", "DB"}, {"transfer-in", "uv_TransferIn", "DR"}};
    // The view statement uses the unqualified condition. The plain statement uses kindWhere on
    // alias m.
    const QString condition = searchCondition(YearData::MonthFrom, YearData::MonthTo);
    // The four placeholders are filled for each kind: code, warehouse, first and last day.
    const QString where = QStringLiteral(" where m.Code_Type = '%1' and m.Department_ID = %2 and m.Operate_Date >= '%3'"
                                         " and m.Operate_Date <= '%4'");
    const QString head = QStringLiteral(
        "m.OperateMst_ID, m.Department_ID, m.TransferDept_ID, m.Is_Hung, m.Flow_No, m.Operate_No, m.Operate_Date,"
        " m.Operate_Type, d.Department_Name, t.Department_Name as TransferDept_Name");
    // Department is joined twice: once for the document's own warehouse, once for the warehouse
    // named in TransferDept_ID.
    const QString warehouses = QStringLiteral(" left join Department d on d.Department_ID = m.Department_ID"
                                              " left join Department t on t.Department_ID = m.TransferDept_ID");
    for (const auto &k : kinds) {
        const QString kindWhere = where.arg(QLatin1String(k.code), dept, QLatin1String(YearData::MonthFrom),
                                            QLatin1String(YearData::MonthTo));
        // Per-document sums come from two correlated subqueries, each 0 when there are no lines.
        cases.append({QStringLiteral("%1 search one month, layered").arg(QLatin1String(k.name)),
                      QStringLiteral(" select * from %1Mst where Department_ID=%2 and (%3) order by Operate_No desc")
                          .arg(QLatin1String(k.view), dept, condition),
                      QStringLiteral("select ") + head
                          + QStringLiteral(", coalesce((select sum(x.Qty) from OperateDtl x where x.OperateMst_ID = m.OperateMst_ID), 0),"
                                           " coalesce((select sum(x.Amount) from OperateDtl x where x.OperateMst_ID = m.OperateMst_ID), 0),"
                                           " m.Original_No, m.Operator, m.Remark, m.Creator, m.Create_Time from OperateMst m")
                          + warehouses + kindWhere + QStringLiteral(" order by m.Operate_No desc")});
        // The detailed transfer search lists one row per line, ordered by number, then line.
        cases.append({QStringLiteral("%1 search one month, detailed").arg(QLatin1String(k.name)),
                      QStringLiteral(" select * from %1Full where Department_ID=%2 and (%3) order by Operate_No desc, Record_Number")
                          .arg(QLatin1String(k.view), dept, condition),
                      QStringLiteral("select ") + head
                          + QStringLiteral(", m.Operator, l.OperateDtl_ID, l.Material_ID, l.Record_Number, mt.Material_No,"
                                           " mt.Material_Name, u.Unit_Name, l.Color, l.Spec, l.Qty, l.Price, l.Amount, l.Remark,"
                                           " m.Creator, m.Create_Time from OperateMst m join OperateDtl l on l.OperateMst_ID = m.OperateMst_ID"
                                           " left join Material mt on mt.Material_ID = l.Material_ID left join Unit u on u.Unit_ID = l.Unit_ID")
                          + warehouses + kindWhere + QStringLiteral(" order by m.Operate_No desc, l.Record_Number")});
    }
}

// Also builds the cashier result: per cashier and day, it unions each posted sale that has
// Gathering with each cash row, then nets sales plus cash in minus cash out. Sales of 300, cash in
// 50 and cash out 20 give 330. Only the sales half gets the m.-qualified date condition.
void addCashCases(QList<Case> &cases)
{
    const QString condition = searchCondition(YearData::MonthFrom, YearData::MonthTo);
    // A Direction of 1 fills the income column and -1 fills the expense column. The last column's
    // label is chosen by direction too.
    cases.append({QStringLiteral("cash search one month"),
                  QStringLiteral("select * from uv_Cash Where %1 order by Create_Time").arg(condition),
                  QStringLiteral("select Cash_ID, Operate_Date, Summary, case when Direction = 1 then Amount else 0 end,"
                                 " case when Direction = -1 then Amount else 0 end, Remark, Creator, Create_Time,"
                                 " case when Direction = 1 then '现金收入' else '现金支出' end from Cash where %1"
                                 " order by Create_Time").arg(condition)});
    // Per cashier and day: the posted sales of the till (with the amount tendered) and the cash.
    cases.append({QStringLiteral("cashier results one month"),
                  QStringLiteral("select * from uv_SellerTotal Where %1 order by Begin_Time").arg(condition),
                  QStringLiteral(
                      "select Creator, Operate_Date, min(t), max(t), sum(q), sum(a), sum(i), sum(o), sum(a) + sum(i) - sum(o) from ("
                      " select m.Creator, m.Operate_Date, m.Create_Time as t, coalesce(sum(l.Qty), 0) as q,"
                      " coalesce(sum(l.Amount), 0) * m.Discount / 100 as a, 0 as i, 0 as o"
                      " from OperateMst m left join OperateDtl l on l.OperateMst_ID = m.OperateMst_ID"
                      " where m.Code_Type = 'XF' and not m.Is_Hung and m.Gathering is not null and %1 group by m.OperateMst_ID"
                      " union all select Creator, Operate_Date, Create_Time, 0, 0, case when Direction = 1 then Amount else 0 end,"
                      " case when Direction = -1 then Amount else 0 end from Cash where %2) x"
                      " group by Creator, Operate_Date order by min(t)")
                      .arg(searchCondition(YearData::MonthFrom, YearData::MonthTo).replace(QStringLiteral("Operate_Date"),
                                                                                            QStringLiteral("m.Operate_Date")),
                           condition)});
    // No plain counterpart, so the row shows dashes and is not compared.
    cases.append({QStringLiteral("cash income dialog: summary list"),
                  QStringLiteral("Select Summary from Cash where Direction=1"), {}});
}

// ---------------------------------------------------------------- order searches

QString orderDone(const QString &code)
{
    // The quantity done for an order line is the posted quantity on documents of this code
    // carrying the same order number and goods, less what earlier lines of the same goods already
    // took, kept between 0 and the line's own quantity. With lines of 10 and 5 and 12 posted, the
    // first gets min(10, 12) = 10 and the second min(5, 12 − 10) = 2.
    return QStringLiteral(
        "least(coalesce(d.Qty, 0), greatest(coalesce((select sum(l.Qty) from OperateDtl l join OperateMst h on h.OperateMst_ID = l.OperateMst_ID"
        " where l.Order_No = o.Order_No and h.Code_Type = '%1' and h.Is_Hung = false and l.Material_ID = d.Material_ID"
        " and l.Color = d.Color and l.Spec = d.Spec), 0)"
        " - coalesce((select sum(coalesce(e.Qty, 0)) from OrderDtl e where e.OrderMst_ID = d.OrderMst_ID and e.Material_ID = d.Material_ID"
        " and e.Color = d.Color and e.Spec = d.Spec and e.Record_Number < d.Record_Number), 0), 0))").arg(code);
}

// 2 order kinds × month or year × layered or detailed gives 8 cases.
void addOrderCases(QList<Case> &cases)
{
    const struct { const char *name; const char *from; const char *to; } ranges[] = {
        {"one month", YearData::MonthFrom, YearData::MonthTo}, {"one year", YearData::YearFrom, YearData::YearTo}};
    const struct { const char *view; const char *type; const char *code; bool sale; } kinds[] = {
        {"PurchaseOrder", "采购订单", "GS", false}, {"SaleOrder", "销售订单", "XF", true}};
    for (const auto &k : kinds) {
        for (const auto &range : ranges) {
            // The view statement filters on Order_Date without an alias. The plain statement uses
            // where on alias o.
            const QString condition = QStringLiteral("Order_Date>='%1' and Order_Date<='%2'").arg(QLatin1String(range.from), QLatin1String(range.to));
            const QString where = QStringLiteral(" where o.Order_Type = '%1' and o.Order_Date >= '%2' and o.Order_Date <= '%3'")
                                      .arg(QString::fromUtf8(k.type), QLatin1String(range.from), QLatin1String(range.to));
            // Per-order line rows with their done quantity, summed in the lateral join below.
            const QString lines = QStringLiteral("select d.OrderMst_ID, coalesce(d.Qty, 0) as Qty, d.Amount, ") + orderDone(QLatin1String(k.code))
                + QStringLiteral(" as Done from OrderDtl d where d.OrderMst_ID = o.OrderMst_ID");
            const QString window = QStringLiteral(" select * from uv_%1Mst where ").arg(QLatin1String(k.view)) + condition
                + QStringLiteral(" order by Customer_No, Order_No desc");
            // Dif_Qty is the sum of quantity minus done, so an order of 10 and 5 with 12 done
            // leaves 3 open. The sale kind adds delivery columns.
            const QString plain = QStringLiteral("select o.OrderMst_ID, o.Order_No, o.Order_Date, o.Order_Type, o.Customer_ID, c.Customer_No, c.Customer_Name,"
                                                 " coalesce(t.Qty, 0), coalesce(t.Amount, 0), coalesce(t.Dif_Qty, 0), o.Discount, ")
                + (k.sale ? QStringLiteral("o.Wholesale_Type, o.Delivery_Date, o.Delivery_Place, ") : QString())
                + QStringLiteral("o.Remark, o.Creator, o.Create_Time from OrderMst o left join Customer c on c.Customer_ID = o.Customer_ID"
                                 " left join lateral (select sum(x.Qty) as Qty, sum(x.Amount) as Amount, sum(x.Qty - x.Done) as Dif_Qty from (")
                + lines + QStringLiteral(") x) t on true") + where + QStringLiteral(" order by c.Customer_No, o.Order_No desc");
            cases.append({QStringLiteral("%1 search %2, layered").arg(QLatin1String(k.view), QLatin1String(range.name)), window, plain});

            // The detailed order search gives one row per order line, ordered by Record_Number
            // within an order.
            const QString fullWindow = QStringLiteral("select * from uv_%1Full Where ").arg(QLatin1String(k.view)) + condition
                + QStringLiteral(" order by Customer_No, Order_No desc, Record_Number");
            // The detailed plain side computes Done per line through a lateral join and shows what
            // remains as quantity minus done.
            const QString fullPlain = QStringLiteral("select o.OrderMst_ID, o.Order_No, o.Order_Date, o.Order_Type, o.Customer_ID, c.Customer_No, c.Customer_Name, o.Discount, ")
                + (k.sale ? QStringLiteral("o.Wholesale_Type, o.Delivery_Date, o.Delivery_Place, ") : QString())
                + QStringLiteral("d.OrderDtl_ID, d.Record_Number, d.Material_ID, mt.Material_No, mt.Material_Name, d.Color, d.Spec, d.Unit_ID, u.Unit_Name, ")
                + (k.sale ? QStringLiteral("u.UnitType_ID, ") : QString())
                + QStringLiteral("d.Qty, d.Price, d.Amount, x.Done, coalesce(d.Qty, 0) - x.Done, d.Remark, o.Creator, o.Create_Time"
                                 " from OrderMst o join OrderDtl d on d.OrderMst_ID = o.OrderMst_ID"
                                 " left join Material mt on mt.Material_ID = d.Material_ID left join Unit u on u.Unit_ID = d.Unit_ID"
                                 " left join Customer c on c.Customer_ID = o.Customer_ID cross join lateral (select ")
                + orderDone(QLatin1String(k.code)) + QStringLiteral(" as Done) x") + where
                + QStringLiteral(" order by c.Customer_No, o.Order_No desc, d.Record_Number");
            cases.append({QStringLiteral("%1 search %2, detailed").arg(QLatin1String(k.view), QLatin1String(range.name)), fullWindow, fullPlain});
        }
    }
}

// ---------------------------------------------------------------- statistics

QString statLines(const QString &code, const QString &dept, const char *from, const char *to)
{
    // Only posted documents count. The upper bound is the day after the last day and is exclusive,
    // so the whole last day is included. An empty dept drops the warehouse filter, which the
    // all-warehouses case relies on.
    return QStringLiteral(" from OperateMst m join OperateDtl d on d.OperateMst_ID = m.OperateMst_ID"
                          " left join Material t on t.Material_ID = d.Material_ID left join Unit u on u.Unit_ID = t.Unit_ID"
                          " where m.Is_Hung = false and m.Code_Type = '%1' and m.Operate_Date >= '%2' and m.Operate_Date < date '%3' + 1%4")
        .arg(code, QLatin1String(from), QLatin1String(to),
             dept.isEmpty() ? QString() : QStringLiteral(" and m.Department_ID = ") + dept);
}

// The line amount after the document discount, with null as 100: 50 at discount 90 gives 45.
const QString LineAmount = QStringLiteral("coalesce(d.Amount, 0) * coalesce(m.Discount, 100) / 100");
// Quantity times the line's cost price, with null parts counted as 0.
const QString LineReal = QStringLiteral("coalesce(d.Qty, 0) * coalesce(d.Cost_Price, 0)");
// Quantity times the material's standard price, with null parts counted as 0.
const QString LineStd = QStringLiteral("coalesce(d.Qty, 0) * coalesce(t.Std_Price, 0)");

// Documents dated before the range are kept only if they are not cash, so they feed the opening
// balance. B is the start amount plus earlier credit documents minus earlier payments, T is the
// trade in range, and P is cash documents in range plus payments. Start 100 + 50 − 30 gives B =
// 120; T of 200 with 80 cash and 40 paid gives P = 120 and a closing 200. The placeholders are %1
// code, %2 the day after the range, %3 the first day, and %4 the partner type.
QString partnerPlain(const QString &type, const QString &code, bool costs, const char *from, const char *to)
{
    const QString f = QStringLiteral("date '%1'").arg(QLatin1String(from));
    const QString t1 = QStringLiteral("date '%1' + 1").arg(QLatin1String(to));
    QString sql = QStringLiteral(
        "with s as (select m.Customer_ID, m.Operate_Date >= %3 as In_Range, coalesce(m.Is_Cash, false) as Is_Cash,"
        " coalesce(sum(d.Amount), 0) * coalesce(m.Discount, 100) / 100 as Amount,"
        " sum(coalesce(d.Qty, 0) * coalesce(d.Cost_Price, 0)) as Real_Cost, sum(coalesce(d.Qty, 0) * coalesce(t.Std_Price, 0)) as Std_Cost"
        " from OperateMst m left join OperateDtl d on d.OperateMst_ID = m.OperateMst_ID left join Material t on t.Material_ID = d.Material_ID"
        " where m.Is_Hung = false and m.Code_Type = '%1' and m.Operate_Date < %2"
        " and (m.Operate_Date >= %3 or not coalesce(m.Is_Cash, false)) group by m.OperateMst_ID),"
        " per as (select Customer_ID, sum(Amount) filter (where not In_Range) as Before_Docs, sum(Amount) filter (where In_Range) as Trade,"
        " sum(Amount) filter (where In_Range and Is_Cash) as Paid, sum(Real_Cost) filter (where In_Range) as Real_Cost,"
        " sum(Std_Cost) filter (where In_Range) as Std_Cost from s group by Customer_ID),"
        " pays as (select Customer_ID, sum(Amount) filter (where Pay_Date < %3) as Before_Pay,"
        " sum(Amount) filter (where Pay_Date >= %3 and Pay_Date < %2) as Pay from Pay group by Customer_ID),"
        " f as (select c.Customer_No, c.Customer_Name, coalesce(c.Is_Deleted, false) as Is_Deleted,"
        " round(coalesce(c.Init_Amount, 0) + coalesce(p.Before_Docs, 0) - coalesce(y.Before_Pay, 0), 6) as B,"
        " round(coalesce(p.Trade, 0), 6) as T, round(coalesce(p.Paid, 0) + coalesce(y.Pay, 0), 6) as P,"
        " round(coalesce(p.Real_Cost, 0), 6) as R, round(coalesce(p.Std_Cost, 0), 6) as S"
        " from Customer c left join per p on p.Customer_ID = c.Customer_ID left join pays y on y.Customer_ID = c.Customer_ID"
        " where c.Customer_Type = '%4')"
        " select Customer_No, Customer_Name, B, T, ").arg(code, t1, f, type);
    // Sales add real cost, gross against real cost, standard cost, and gross against standard
    // cost.
    if (costs)
        sql += QStringLiteral("R, T - R, S, T - S, ");
    // Deleted partners are listed only while any of B, T or P is non-zero.
    sql += QStringLiteral("P, B + T - P from f where not Is_Deleted or B <> 0 or T <> 0 or P <> 0 order by Customer_No");
    return sql;
}

// For each range, builds the partner, material, stock-in/out and in-out-stock cases.
void addStatisticsCases(QList<Case> &cases, const QString &dept)
{
    const struct { const char *name; const char *from; const char *to; } ranges[] = {
        {"one month", YearData::MonthFrom, YearData::MonthTo}, {"one year", YearData::YearFrom, YearData::YearTo}};
    for (const auto &r : ranges) {
        // The two dates as quoted literals, the first arguments of every statistics procedure
        // here.
        const QString dates = QStringLiteral("'%1','%2'").arg(QLatin1String(r.from), QLatin1String(r.to));
        const QString range = QLatin1String(r.name);
        cases.append({QStringLiteral("sales by customer, ") + range,
                      QStringLiteral("select * from usp_SaleCustomerTotal(%1)").arg(dates),
                      partnerPlain(QStringLiteral("客户"), QStringLiteral("XF"), true, r.from, r.to)});
        cases.append({QStringLiteral("purchases by provider, ") + range,
                      QStringLiteral("select * from usp_PurchaseProviderTotal(%1)").arg(dates),
                      partnerPlain(QStringLiteral("供应商"), QStringLiteral("GS"), false, r.from, r.to)});
        // The window's "当前仓库" sends the login warehouse, "所有仓库" null.
        for (const auto &[warehouses, deptId] : {std::pair{"one warehouse", dept}, std::pair{"all warehouses", QString()}}) {
            // The procedure gets the literal null for all warehouses, and statLines gets an empty
            // dept, so it adds no filter.
            cases.append({QStringLiteral("sales by material, %1, ").arg(QLatin1String(warehouses)) + range,
                          QStringLiteral("select * from usp_SaleProductTotal(%1,%2)")
                              .arg(dates, deptId.isEmpty() ? QStringLiteral("null") : deptId),
                          QStringLiteral("select t.Material_No, t.Material_Name, d.Color, d.Spec, u.Unit_Name, sum(coalesce(d.Qty, 0)),"
                                         " round(sum(%1), 6), round(sum(%2), 6), round(sum(%1 - %2), 6), round(sum(%3), 6), round(sum(%1 - %3), 6)")
                                  .arg(LineAmount, LineReal, LineStd)
                              + statLines(QStringLiteral("XF"), deptId, r.from, r.to)
                              + QStringLiteral(" group by d.Material_ID, t.Material_No, t.Material_Name, d.Color, d.Spec, u.Unit_Name"
                                               " order by t.Material_No, d.Color, d.Spec")});
        }
        // Purchases by material always use the login warehouse.
        cases.append({QStringLiteral("purchases by material, ") + range,
                      QStringLiteral("select * from usp_PurchaseMaterialTotal(%1,%2)").arg(dates, dept),
                      QStringLiteral("select t.Material_No, t.Material_Name, d.Color, d.Spec, u.Unit_Name, sum(coalesce(d.Qty, 0)), round(sum(%1), 6)")
                              .arg(LineAmount)
                          + statLines(QStringLiteral("GS"), dept, r.from, r.to)
                          + QStringLiteral(" group by d.Material_ID, t.Material_No, t.Material_Name, d.Color, d.Spec, u.Unit_Name"
                                           " order by t.Material_No, d.Color, d.Spec")});
        // Stock-in and stock-out totals share one statement shape and differ only in procedure and
        // code.
        for (const auto &[name, proc, code] : {std::tuple{"stock-in totals, ", "usp_StoreInTotal", "RK"},
                                               std::tuple{"stock-out totals, ", "usp_StoreOutTotal", "CK"}}) {
            // Rows are grouped by operation type first, so each type lists its goods in turn.
            cases.append({QLatin1String(name) + range, QStringLiteral("select * from %1(%2,%3)").arg(QLatin1String(proc), dates, dept),
                          QStringLiteral("select m.Operate_Type, t.Material_No, t.Material_Name, d.Color, d.Spec, u.Unit_Name,"
                                         " sum(coalesce(d.Qty, 0)), round(sum(%1), 6), round(sum(%2), 6)").arg(LineReal, LineStd)
                              + statLines(QLatin1String(code), dept, r.from, r.to)
                              + QStringLiteral(" group by m.Operate_Type, d.Material_ID, t.Material_No, t.Material_Name, d.Color, d.Spec, u.Unit_Name"
                                               " order by m.Operate_Type, t.Material_No, d.Color, d.Spec")});
        }
        // The range start, used to split opening movements from those in the range.
        const QString f = QStringLiteral("date '%1'").arg(QLatin1String(r.from));
        // Quantities are signed by Store_Dir. Opening is everything before the range, in is
        // positive movement in the range, and out is negative movement with its sign flipped.
        // Closing is opening + in − out: 10 + 5 − 3 = 12. Goods whose opening and movement are all
        // zero are left out.
        cases.append({QStringLiteral("in-out-stock, ") + range, QStringLiteral("select * from usp_IOSReport(%1,%2)").arg(dates, dept),
                      QStringLiteral("with v as (select d.Material_ID, d.Color, d.Spec, m.Operate_Date < %1 as B,"
                                     " m.Store_Dir * coalesce(d.Qty, 0) as Q, m.Store_Dir * coalesce(d.Qty, 0) * coalesce(d.Cost_Price, 0) as A"
                                     " from OperateMst m join OperateDtl d on d.OperateMst_ID = m.OperateMst_ID"
                                     " where m.Is_Hung = false and m.Store_Dir in (1, -1) and m.Operate_Date < date '%2' + 1 and m.Department_ID = %3),"
                                     " g as (select Material_ID, Color, Spec, coalesce(sum(Q) filter (where B), 0) as IQ, coalesce(sum(A) filter (where B), 0) as IA,"
                                     " coalesce(sum(Q) filter (where not B and Q > 0), 0) as NQ, coalesce(sum(A) filter (where not B and Q > 0), 0) as NA,"
                                     " coalesce(-sum(Q) filter (where not B and Q < 0), 0) as OQ, coalesce(-sum(A) filter (where not B and Q < 0), 0) as OA"
                                     " from v group by Material_ID, Color, Spec)"
                                     " select t.Material_No, t.Material_Name, g.Color, g.Spec, IQ, round(IA, 6), NQ, round(NA, 6), OQ, round(OA, 6),"
                                     " IQ + NQ - OQ, round(IA + NA - OA, 6) from g left join Material t on t.Material_ID = g.Material_ID"
                                     " where IQ <> 0 or IA <> 0 or NQ <> 0 or OQ <> 0 order by t.Material_No, g.Color, g.Spec")
                          .arg(f, QLatin1String(r.to), dept)});
    }
}

// ---------------------------------------------------------------- lists and bills

QString partnerBalance()
{
    // The start amount plus the discounted totals of the partner's posted non-cash purchases and
    // sales, minus all of its payments. It correlates on alias c of the outer query.
    return QStringLiteral(
        "coalesce(c.Init_Amount, 0) + coalesce((select sum(s.Amount * coalesce(m.Discount, 100) / 100) from OperateMst m"
        " cross join lateral (select coalesce(sum(d.Amount), 0) as Amount from OperateDtl d where d.OperateMst_ID = m.OperateMst_ID) s"
        " where m.Customer_ID = c.Customer_ID and m.Is_Hung = false and m.Code_Type in ('GS', 'XF') and not coalesce(m.Is_Cash, false)), 0)"
        " - coalesce((select sum(y.Amount) from Pay y where y.Customer_ID = c.Customer_ID), 0)");
}

void addListCases(QList<Case> &cases, const QString &dept)
{
    // %1 takes the partner type. Deleted partners are excluded, and the balance comes as
    // Final_Amount.
    const QString customers = QStringLiteral("select c.*, ") + partnerBalance()
        + QStringLiteral(" as Final_Amount from Customer c where c.Customer_Type = '%1' and not coalesce(c.Is_Deleted, false)");
    // The customer window leaves out the Retail ID. The provider window has no such exclusion.
    cases.append({QStringLiteral("customers window"),
                  QStringLiteral(" select * from uv_Customer  Where Customer_ID<>") + Retail + QStringLiteral(" and (1=1) order by Customer_No"),
                  customers.arg(QStringLiteral("客户")) + QStringLiteral(" and c.Customer_ID <> ") + Retail + QStringLiteral(" order by c.Customer_No")});
    cases.append({QStringLiteral("providers window"), QStringLiteral("select * from uv_Provider Where 1=1 order by Customer_No"),
                  customers.arg(QStringLiteral("供应商")) + QStringLiteral(" order by c.Customer_No")});
    // Retail value is quantity times retail price, and the difference from the stock amount
    // follows it.
    cases.append({QStringLiteral("current stock window"),
                  QStringLiteral(" select * from uv_Store  Where Department_ID=") + dept + QStringLiteral(" and (1=1) order by Material_No, Color, Spec"),
                  QStringLiteral("select s.Store_ID, s.Department_ID, s.Material_ID, m.Material_No, m.Material_Name, s.Color, s.Spec, u.Unit_Name,"
                                 " s.Qty, s.Price, s.Amount, s.Qty * coalesce(m.Retail_Price, 0), s.Qty * coalesce(m.Retail_Price, 0) - s.Amount,"
                                 " s.Least_Qty, s.Most_Qty from Store s join Material m on m.Material_ID = s.Material_ID"
                                 " left join Unit u on u.Unit_ID = m.Unit_ID where s.Department_ID = ") + dept
                      + QStringLiteral(" order by m.Material_No, s.Color, s.Spec")});
    // The full material row for the code look-up, without deleted materials.
    const QString material = QStringLiteral(
        "select m.Material_ID, m.Material_No, m.Material_Name, m.TypeTree_ID, t.Type_Name, m.Unit_ID, u.Unit_Name, m.Std_Price,"
        " m.Retail_Price, m.Member_Price, m.Wholesale_Price, m.Wholesale1_Price, m.Wholesale2_Price, m.Wholesale3_Price,"
        " m.Start_Date, m.Finish_Date, m.Promotion_Price, m.Singer, m.Remark, m.Is_Deleted, m.Material_Type"
        " from Material m left join TypeTree t on t.TypeTree_ID = m.TypeTree_ID left join Unit u on u.Unit_ID = m.Unit_ID"
        " where not coalesce(m.Is_Deleted, false)");
    const QString listColumns = QStringLiteral(
        "Material_ID, Material_No, Material_Name, Unit_ID, Unit_Name, Std_Price, Wholesale_Price, Wholesale1_Price,"
        " Wholesale2_Price, Wholesale3_Price");
    // The document window's material list: only the columns it needs, ordered by code.
    cases.append({QStringLiteral("document window: material list"),
                  QStringLiteral("select ") + listColumns + QStringLiteral(" from uv_Material order by Material_No"),
                  QStringLiteral("select m.Material_ID, m.Material_No, m.Material_Name, m.Unit_ID, u.Unit_Name, m.Std_Price,"
                                 " m.Wholesale_Price, m.Wholesale1_Price, m.Wholesale2_Price, m.Wholesale3_Price"
                                 " from Material m left join Unit u on u.Unit_ID = m.Unit_ID"
                                 " where not coalesce(m.Is_Deleted, false) order by m.Material_No")});
    // One fixed code. If it matches nothing, both sides return zero rows and still count as equal.
    cases.append({QStringLiteral("document window: code look-up"),
                  QStringLiteral("select * from uv_Material where Material_No='6900000123451'"),
                  material + QStringLiteral(" and m.Material_No = '6900000123451'")});
    cases.append({QStringLiteral("document window: provider list"), QStringLiteral("select * from uv_Provider order by Customer_No"),
                  customers.arg(QStringLiteral("供应商")) + QStringLiteral(" order by c.Customer_No")});
    cases.append({QStringLiteral("document window: customer list"),
                  QStringLiteral(" select * from uv_Customer  where Customer_ID<>") + Retail + QStringLiteral(" order by Customer_No"),
                  customers.arg(QStringLiteral("客户")) + QStringLiteral(" and c.Customer_ID <> ") + Retail + QStringLiteral(" order by c.Customer_No")});
    // No plain counterpart, so this row is only timed.
    cases.append({QStringLiteral("document window: salesperson list"), QStringLiteral("select distinct Operator from OperateMst"), {}});
}

QString billBalance()
{
    // The balance before this document: the start amount plus the partner's earlier posted
    // non-cash purchases and sales, ordered by date then flow number and not counting itself,
    // minus payments dated earlier or on the same day and made no later than the document.
    return QStringLiteral(
        "coalesce(c.Init_Amount, 0) + coalesce((select sum(s.Amount * coalesce(p.Discount, 100) / 100) from OperateMst p"
        " cross join lateral (select coalesce(sum(d.Amount), 0) as Amount from OperateDtl d where d.OperateMst_ID = p.OperateMst_ID) s"
        " where p.Customer_ID = m.Customer_ID and p.Is_Hung = false and p.Code_Type in ('GS', 'XF') and not coalesce(p.Is_Cash, false)"
        " and p.OperateMst_ID <> m.OperateMst_ID and (p.Operate_Date, p.Flow_No) < (m.Operate_Date, m.Flow_No)), 0)"
        " - coalesce((select sum(y.Amount) from Pay y where y.Customer_ID = m.Customer_ID and (y.Pay_Date < m.Operate_Date"
        " or (y.Pay_Date = m.Operate_Date and y.Create_Time <= m.Create_Time))), 0)");
}

// Uses db to pick the documents whose bills are opened, so these cases depend on the year's data.
void addBillCases(QList<Case> &cases, RawDb &db, const QString &dept)
{
    // Ends at the equals sign, and each case appends a quoted document ID.
    const QString header = QStringLiteral(
        " select *, udf_BeforeBalance(OperateMst_ID) as Before_Balance, udf_ThisBalance(OperateMst_ID) as This_Balance,"
        " udf_ThisAmount(OperateMst_ID) as This_Amount, udf_ThisPay(OperateMst_ID) as This_Pay,"
        " udf_GetCustNoteNo(OperateMst_ID) as CustNote_No from uv_OperateMst  Where OperateMst_ID=");
    // This is the discounted total of the lines. Pay equals it only for a cash document, so
    // This_Balance is Before + This − Pay: 100 before and 50 on credit gives 150, while paid in
    // cash it gives 100.
    const QString plainHeader = QStringLiteral(
        "select m.*, c.Customer_No, c.Customer_Name, d.Department_No, d.Department_Name, b.Before as Before_Balance,"
        " b.Before + a.This - a.Pay as This_Balance, a.This as This_Amount, a.Pay as This_Pay,"
        " coalesce(m.Original_No::varchar, '') as CustNote_No"
        " from OperateMst m left join Customer c on c.Customer_ID = m.Customer_ID"
        " left join Department d on d.Department_ID = m.Department_ID"
        " cross join lateral (select coalesce(sum(x.Amount), 0) * coalesce(m.Discount, 100) / 100 as This,"
        " case when coalesce(m.Is_Cash, false) then coalesce(sum(x.Amount), 0) * coalesce(m.Discount, 100) / 100 else 0 end as Pay"
        " from OperateDtl x where x.OperateMst_ID = m.OperateMst_ID) a"
        " cross join lateral (select ") + billBalance() + QStringLiteral(" as Before) b where m.OperateMst_ID = ");
    // Three kinds of bill, told apart only by these where-clauses.
    const struct { const char *name; const char *where; } trades[] = {
        {"bill of a checkout sale", "Code_Type='XF' and Customer_ID='{00000000-0000-0000-0000-000000000000}'"},
        {"bill of a wholesale delivery", "Code_Type='XF' and Customer_ID<>'{00000000-0000-0000-0000-000000000000}' and not Is_Cash"},
        {"bill of a purchase receipt", "Code_Type='GS' and not Is_Cash"},
    };
    for (const auto &t : trades) {
        // The posted document of that kind with the highest flow number on one fixed day in
        // warehouse A, quoted by q.
        const QString id = q(db.scalar(QStringLiteral("select OperateMst_ID from OperateMst where %1 and not Is_Hung and Department_ID=%2"
                                                      " and Operate_Date='2026-12-10' order by Flow_No desc limit 1").arg(QLatin1String(t.where), dept)));
        // Header and lines of each bill become two cases sharing the same document ID.
        cases.append({QLatin1String(t.name) + QStringLiteral(" (header)"), header + id, plainHeader + id});
        cases.append({QLatin1String(t.name) + QStringLiteral(" (lines)"),
                      QStringLiteral("select * from uv_OperateDtl Where OperateMst_ID=") + id + QStringLiteral(" order by Rec_No"),
                      QStringLiteral("select d.OperateDtl_ID, d.OperateMst_ID, d.Material_ID, d.Unit_ID, d.Color, d.Spec, d.Qty, d.Price, d.Amount,"
                                     " d.Order_No, d.Remark, d.Rebate, m.Material_No, m.Material_Name, u.Unit_Name, u.UnitType_ID, d.Record_Number"
                                     " from OperateDtl d left join Material m on m.Material_ID = d.Material_ID left join Unit u on u.Unit_ID = d.Unit_ID"
                                     " where d.OperateMst_ID = ") + id + QStringLiteral(" order by d.Record_Number")});
    }
    // The same choice with only the code filter: the latest posted sale of that day.
    const QString sale = q(db.scalar(QStringLiteral("select OperateMst_ID from OperateMst where Code_Type='XF' and not Is_Hung and Department_ID=%1"
                                                    " and Operate_Date='2026-12-10' order by Flow_No desc limit 1").arg(dept)));
    // Lines are grouped by goods, colour, unit and price, and the spec:quantity pairs are joined
    // with spaces in line order. The FM format drops padding, and trimming removes a dangling
    // point: spec M with 2 gives M:2, and an empty spec with 2.5 gives 2.5.
    cases.append({QStringLiteral("bill of a sale, lines side by side"),
                  QStringLiteral("select * from uv_SaleOutDtlEx Where OperateMst_ID=") + sale + QStringLiteral(" order by Rec_No"),
                  QStringLiteral("select d.OperateMst_ID, d.Material_ID, m.Material_No, m.Material_Name, d.Color, u.Unit_Name, d.Price,"
                                 " sum(d.Qty), sum(d.Amount), string_agg(case when d.Spec = '' then trim(to_char(d.Qty, 'FM999999990.999999'), '.')"
                                 " else d.Spec || ':' || trim(to_char(d.Qty, 'FM999999990.999999'), '.') end, ' ' order by d.Record_Number),"
                                 " min(d.Record_Number) from OperateDtl d left join Material m on m.Material_ID = d.Material_ID"
                                 " left join Unit u on u.Unit_ID = d.Unit_ID where d.OperateMst_ID = ") + sale
                      + QStringLiteral(" group by d.OperateMst_ID, d.Material_ID, m.Material_No, m.Material_Name, d.Color, u.Unit_Name, d.Price"
                                       " order by min(d.Record_Number)")});
    // The lines the sale search shows under the focused document.
    cases.append({QStringLiteral("sale search: lines of the focused document"),
                  QStringLiteral("select * from uv_SaleOutDtl Where OperateMst_ID=") + sale + QStringLiteral(" order by Record_Number"),
                  QStringLiteral("select d.OperateDtl_ID, d.OperateMst_ID, d.Material_ID, d.Record_Number, m.Material_No, m.Material_Name,"
                                 " u.Unit_Name, d.Color, d.Spec, d.Qty, d.Price, d.Amount, d.Order_No, d.Remark from OperateDtl d"
                                 " left join Material m on m.Material_ID = d.Material_ID left join Unit u on u.Unit_ID = d.Unit_ID"
                                 " where d.OperateMst_ID = ") + sale + QStringLiteral(" order by d.Record_Number")});
    // The latest stock-in by flow number, with no posted or date filter.
    const QString store = q(db.scalar(QStringLiteral("select OperateMst_ID from OperateMst where Code_Type='RK' and Department_ID=%1"
                                                     " order by Flow_No desc limit 1").arg(dept)));
    cases.append({QStringLiteral("bill of a stock-in (header)"), QStringLiteral("select * from uv_OperateMst Where OperateMst_ID=") + store,
                  QStringLiteral("select m.*, c.Customer_No, c.Customer_Name, d.Department_No, d.Department_Name from OperateMst m"
                                 " left join Customer c on c.Customer_ID = m.Customer_ID left join Department d on d.Department_ID = m.Department_ID"
                                 " where m.OperateMst_ID = ") + store});
    // The sale order with the highest number, whatever its warehouse.
    const QString order = q(db.scalar(QStringLiteral("select OrderMst_ID from OrderMst where Order_Type='销售订单' order by Order_No desc limit 1")));
    cases.append({QStringLiteral("bill of a sale order (header)"), QStringLiteral("select * from uv_OrderMst Where OrderMst_ID=") + order,
                  QStringLiteral("select m.*, c.Customer_No, c.Customer_Name, c.Linker, c.Phone, c.Address from OrderMst m"
                                 " left join Customer c on c.Customer_ID = m.Customer_ID where m.OrderMst_ID = ") + order});
}

// ---------------------------------------------------------------- running

bool sameValue(const std::string &a, const std::string &b)
{
    // Identical text is always equal. Otherwise both must parse completely as numbers and differ
    // by at most 2e-6 plus a tiny relative part, so "1.5" and "1.500000" match.
    if (a == b)
        return true;
    char *endA = nullptr;
    char *endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA);
    const double y = std::strtod(b.c_str(), &endB);
    // strtod reads an empty text as 0 with nothing left over, so empties are rejected here. A text
    // with trailing characters leaves endA on them and also fails.
    if (a.empty() || b.empty() || *endA || *endB)
        return false;
    return std::fabs(x - y) <= 2e-6 + 1e-12 * std::fabs(x);
}

// Empty when equal, else what differs first.
QString difference(const RawDb::Rows &a, const RawDb::Rows &b)
{
    // Row counts first, then each row's column count, then the first differing cell, with
    // zero-based row and column.
    if (a.size() != b.size())
        return QStringLiteral("%1 rows against %2").arg(a.size()).arg(b.size());
    for (size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return QStringLiteral("%1 columns against %2").arg(a[r].size()).arg(b[r].size());
        for (size_t c = 0; c < a[r].size(); ++c) {
            if (!sameValue(a[r][c], b[r][c]))
                return QStringLiteral("row %1 column %2: %3 against %4").arg(r).arg(c)
                    .arg(QString::fromStdString(a[r][c]), QString::fromStdString(b[r][c]));
        }
    }
    return {};
}

// Sorted times, middle element. The run counts used are 3 or 5, so this is the true middle.
double median(RawDb &db, const QString &sql, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(db.timeMs(sql));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Below 10 ms two decimals, otherwise none: 3.14159 prints 3.14, 123.4 prints 123.
QString ms(double value)
{
    return value < 10 ? QString::number(value, 'f', 2) : QString::number(value, 'f', 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Only the rows whose name holds one of the comma-separated texts given.
    const QStringList filters = argc > 1 ? QString::fromLocal8Bit(argv[1]).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    RawDb db(YearData::params());
    // Quoted once here, so every builder pastes dept straight into its SQL.
    const QString dept = q(db.scalar(QStringLiteral("select Department_ID from Department where Department_No='A'")));

    // Cases are printed in the order they are added.
    QList<Case> cases;
    addSearchCases(cases, dept);
    addTransferCases(cases, dept);
    addCashCases(cases);
    addOrderCases(cases);
    addStatisticsCases(cases, dept);
    addListCases(cases, dept);
    // Runs its selecting queries now, before any timing starts.
    addBillCases(cases, db, dept);

    out << "Year of data: " << YearData::database() << "; warehouse A; month " << YearData::MonthFrom << " to "
        << YearData::MonthTo << "; medians in ms\n\n";
    out << "| what the user opens | rows | window's statement | plain SQL | ratio | rows equal |\n";
    out << "|---|---:|---:|---:|---:|---|\n" << Qt::flush;
    // Counts both differing rows and failed cases, and the exit status follows it.
    int mismatches = 0;
    for (const Case &c : cases) {
        // A case runs when any filter occurs in its name, ignoring case. With no filters every
        // case runs.
        if (!filters.isEmpty()
            && std::none_of(filters.begin(), filters.end(), [&](const QString &f) { return c.name.contains(f, Qt::CaseInsensitive); }))
            continue;
        try {
            // This first run fetches the rows for the comparison and also warms caches before the
            // timed runs.
            const RawDb::Rows windowRows = db.rows(c.window);
            // The dash stays for cases without a plain statement.
            QString equal = QStringLiteral("—");
            if (!c.plain.isEmpty()) {
                const QString diff = difference(windowRows, db.rows(c.plain));
                equal = diff.isEmpty() ? QStringLiteral("yes") : QStringLiteral("NO: ") + diff;
                mismatches += diff.isEmpty() ? 0 : 1;
            }
            // One timed run chooses the count: over 3000 ms gives 1 run, reusing this time; over
            // 500 ms gives 3; otherwise 5. A first run of 800 ms means 3 more runs.
            const double first = db.timeMs(c.window);
            const int runs = first > 3000 ? 1 : first > 500 ? 3 : 5;
            const double windowMs = runs == 1 ? first : median(db, c.window, runs);
            std::optional<double> plainMs;
            // The plain statement gets as many runs as the window statement.
            if (!c.plain.isEmpty())
                plainMs = median(db, c.plain, runs);
            // The divisor is at least 0.01 ms, so a near-zero plain time cannot divide by zero.
            out << "| " << c.name << " | " << windowRows.size() << " | " << ms(windowMs) << " | "
                << (plainMs ? ms(*plainMs) : QStringLiteral("—")) << " | "
                << (plainMs ? QString::number(windowMs / std::max(*plainMs, 0.01), 'f', 1) + QStringLiteral("×") : QStringLiteral("—"))
                << " | " << equal << " |\n" << Qt::flush;
        } catch (const std::exception &e) {
            // A failure counts like a mismatch. Its message is cut to 300 characters and newlines
            // become spaces, so the table row stays on one line.
            ++mismatches;
            out << "| " << c.name << " | failed: " << QString::fromUtf8(e.what()).left(300).replace(QLatin1Char('\n'), QLatin1Char(' '))
                << " |||||\n" << Qt::flush;
        }
    }
    // Exits with 1 when any case differed or failed.
    return mismatches == 0 ? 0 : 1;
}
