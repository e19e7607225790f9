#!/usr/bin/python3
"""Reads a voxel file with the VTK library and prints what the reader saw.

usage: vti_dump.py <reader> <file>; reader: xml (vti) or legacy (structured points vtk).
Output: "dims n1 n2 n3", "origin x y z", "spacing dx dy dz", "values N" and the values one
per line. Any message VTK reports makes the exit status 1."""
import sys

import vtk


def main():
    kind, path = sys.argv[1], sys.argv[2]
    log = vtk.vtkStringOutputWindow()
    vtk.vtkOutputWindow.SetInstance(log)
    reader = vtk.vtkXMLImageDataReader() if kind == "xml" else vtk.vtkStructuredPointsReader()
    reader.SetFileName(path)
    reader.Update()
    out = reader.GetOutput()
    messages = log.GetOutput().strip()
    if messages:
        print(messages)
        return 1
    print("dims %d %d %d" % out.GetDimensions())
    print("origin %.17g %.17g %.17g" % out.GetOrigin())
    print("spacing %.17g %.17g %.17g" % out.GetSpacing())
    scalars = out.GetPointData().GetScalars()
    if scalars is None:
        print("values 0")
        return 0
    n = scalars.GetNumberOfTuples()
    print("values %d" % n)
    for i in range(n):
        print("%.9g" % scalars.GetValue(i))
    return 0


if __name__ == "__main__":
    sys.exit(main())
