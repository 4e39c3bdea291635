#pragma once

// Expressions of report texts and variables:
//   'text'              a text; a single quote inside is written twice: 'it''s'
//   12  3.5  -1         numbers
//   Master.Qty          a field of a registered dataset, on its current row;
//   Master."Qty"        the quoted form, for any field name (double quotes doubled inside)
//   StoreName           a variable, whose value is an expression itself; also the built-in
//                       Page, TotalPages, Line (row number in its data band) and Date
//   SUM(Detail.Amount)  the total of a field over every row of its dataset (nulls left out)
//   a + b               numbers add; any other pair joins as text (null joins as empty text)
//   (a + b)             grouping
// A text object holds plain text with expressions in square brackets, for example
// "合计：[Master.This_Amount]元". Values read from fields and variables are never parsed again,
// so quotes and brackets inside them print as they are.

#include <QString>
#include <QVariant>

class ExpressionContext
{
public:
    virtual ~ExpressionContext() = default;
    // Both raise AppException for an unknown dataset, field or variable.
    virtual QVariant field(const QString &dataset, const QString &field) const = 0;
    virtual QVariant variable(const QString &name) const = 0;
    virtual double sum(const QString &dataset, const QString &field) const = 0;
};

namespace ReportExpression {

// Raises AppException with the expression and what is wrong in it.
QVariant evaluate(const QString &expression, const ExpressionContext &context);
// Replaces every [expression] of a text by its value shown with `decimals` (-1: as stored).
QString expand(const QString &text, const ExpressionContext &context, int decimals = -1);
// The value as shown on a bill.
QString display(const QVariant &value, int decimals = -1);
// The text as a quoted literal: 'text' with inner single quotes doubled.
QString quoted(const QString &text);

} // namespace ReportExpression
