/*
 * Declares a pure interface for asking a table about its size, columns, cell texts and selected
 * row, and for setting a cell.
 */
#pragma once

#include <string>

/// Abstract table of text cells, filled by the object managers.
class UbTableModel
{
public:
    // Virtual, so that an implementation can be deleted through a pointer to this class.
    virtual ~UbTableModel() = default;

    virtual int getColumnNumber()                                       = 0;
    virtual int getRowNumber()                                          = 0;
    virtual std::string getColumnLabel(int column)                      = 0;
    virtual int getColumnType(int column)                               = 0;
    virtual std::string getStringValue(int row, int column)             = 0;
    virtual void setStringValue(int row, int column, std::string value) = 0;
    virtual int getSelectedRowIndex()                                   = 0;
};
