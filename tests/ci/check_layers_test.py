#!/usr/bin/env python3
"""The layer check on the tree (passes) and on copies of it: an added upward include, a file in no
layer and an exception that names no upward include each make it fail and are named.
usage: check_layers_test.py <source tree>"""

import os
import shutil
import subprocess
import sys
import tempfile

source = os.path.abspath(sys.argv[1])
check = os.path.join(source, ".ci", "check_layers")


def run(tree):
    p = subprocess.run([sys.executable, check, tree], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def expect(condition, what, output):
    if not condition:
        print(f"FAILED: {what}\n{output}")
        sys.exit(1)


rc, out = run(source)
expect(rc == 0, "the tree has an upward include", out)

with tempfile.TemporaryDirectory() as work:
    tree = os.path.join(work, "tree")
    for top in ("src", "apps"):
        shutil.copytree(os.path.join(source, top), os.path.join(tree, top))

    def edit(path, old, new):
        path = os.path.join(tree, path)
        with open(path) as f:
            text = f.read()
        expect(old in text, f"{old!r} not in {path}", "")
        with open(path, "w") as f:
            f.write(text.replace(old, new, 1))

    kernel = "src/core/LBM/LBMKernel.cpp"
    edit(kernel, '#include "Data/DataSet3D.h"\n', '#include "Data/DataSet3D.h"\n#include "Grid/Block3D.h"\n')
    rc, out = run(tree)
    expect(rc == 1 and f"{kernel}:" in out and "src/core/Grid/Block3D.h (Grid) from the layer LBM" in out,
           "an upward include passes", out)
    edit(kernel, '#include "Grid/Block3D.h"\n', "")

    # the same include from a higher layer is allowed
    edit("src/core/Visitors/SetKernelBlockVisitor.cpp", "#include", '#include "LBM/LBMKernel.h"\n#include')
    rc, out = run(tree)
    expect(rc == 0, "a downward include fails", out)

    os.makedirs(os.path.join(tree, "src/core/Extra"))
    open(os.path.join(tree, "src/core/Extra/Thing.h"), "w").close()
    edit("src/core/Grid/Block3D.cpp", '#include "Connectors/Block3DConnector.h"\n', "")
    rc, out = run(tree)
    expect(rc == 1 and "src/core/Extra/Thing.h: in no layer" in out, "a file in no layer passes", out)
    expect("the exception src/core/Grid/Block3D.cpp -> src/core/Connectors/Block3DConnector.h names no upward"
           in out, "a stale exception passes", out)
print("PASSED")
