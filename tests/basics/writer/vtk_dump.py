#!/usr/bin/python3
"""Reads a visualisation file with the VTK library and prints what the reader saw.

usage: vtk_dump.py <reader> <file>
reader: xml (vtu), pxml (pvtu), legacy (vtk), ucd (inp), tecplot (dat)

Output, one item per line: "points N", N lines "x y z", "cells C", C lines
"type n i1 .. in", then per array "pointdata|celldata NAME NCOMP NTUPLES" and its
values one per line. Any message VTK reports makes the exit status 1."""
import sys

import vtk


def main():
    kind, path = sys.argv[1], sys.argv[2]
    log = vtk.vtkStringOutputWindow()
    vtk.vtkOutputWindow.SetInstance(log)
    readers = {
        "xml": vtk.vtkXMLUnstructuredGridReader,
        "pxml": vtk.vtkXMLPUnstructuredGridReader,
        "legacy": vtk.vtkUnstructuredGridReader,
        "ucd": vtk.vtkAVSucdReader,
        "tecplot": vtk.vtkTecplotReader,
    }
    reader = readers[kind]()
    reader.SetFileName(path)
    if kind == "legacy":
        reader.ReadAllScalarsOn()
        reader.ReadAllVectorsOn()
        reader.ReadAllFieldsOn()
    if kind == "ucd":
        for method in ("SetBinaryFile",):
            pass
    reader.Update()
    out = reader.GetOutput()
    if kind == "tecplot":
        out = out.GetBlock(0)
    messages = log.GetOutput().strip()
    if messages:
        print(messages, file=sys.stderr)
        sys.exit(1)
    if out is None:
        print("no output", file=sys.stderr)
        sys.exit(1)

    lines = []
    n = out.GetNumberOfPoints()
    lines.append("points %d" % n)
    for i in range(n):
        p = out.GetPoint(i)
        lines.append("%.17g %.17g %.17g" % p)
    c = out.GetNumberOfCells()
    lines.append("cells %d" % c)
    for i in range(c):
        cell = out.GetCell(i)
        ids = cell.GetPointIds()
        lines.append(" ".join(str(v) for v in [out.GetCellType(i), ids.GetNumberOfIds()] +
                              [ids.GetId(k) for k in range(ids.GetNumberOfIds())]))
    for tag, data in (("pointdata", out.GetPointData()), ("celldata", out.GetCellData())):
        for a in range(data.GetNumberOfArrays()):
            arr = data.GetAbstractArray(a)
            lines.append("%s %s %d %d %s" % (tag, arr.GetName().replace(" ", "%20"), arr.GetNumberOfComponents(),
                                             arr.GetNumberOfTuples(), arr.GetDataTypeAsString()))
            for t in range(arr.GetNumberOfTuples()):
                for k in range(arr.GetNumberOfComponents()):
                    lines.append("%.17g" % arr.GetComponent(t, k))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
