#pragma once

#include <QString>

class GridView;

// Writes every row of a grid (all groups expanded, footer included) to an .xlsx workbook.
// Returns false when the file cannot be written; a file written halfway may stay behind.
namespace GridExport {
bool toXlsx(const GridView &grid, const QString &path);
}
