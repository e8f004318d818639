"""tarnix import of a real solver run: the lid-driven cavity of OpenFOAM's tutorials (Debian
packages openfoam and openfoam-examples) run here with blockMesh, icoFoam and foamToVTK. The
imported velocity must equal VTK's own probe of the solver's output at the imported vertices,
at every time step, and the lid must show in the top row."""

import os
import shutil
import subprocess

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk, vtk_to_numpy
from vtkmodules.vtkCommonCore import vtkPoints, vtkSMPTools
from vtkmodules.vtkCommonDataModel import vtkPolyData
from vtkmodules.vtkFiltersCore import vtkProbeFilter
from vtkmodules.vtkIOXML import vtkXMLMultiBlockDataReader

from import_support import ImportTestCase, main

TUTORIAL = "/usr/share/doc/openfoam-examples/examples/incompressible/icoFoam/cavity/cavity"
# What the package's etc/bashrc sets up and the solvers need: where the OpenFOAM tree lies.
FOAM_ENVIRONMENT = dict(os.environ, WM_PROJECT_DIR="/usr/share/openfoam")


def internal_mesh(path):
    reader = vtkXMLMultiBlockDataReader()
    reader.SetFileName(path)
    reader.Update()
    blocks = reader.GetOutput()
    for k in range(blocks.GetNumberOfBlocks()):
        if blocks.GetMetaData(k).Get(blocks.NAME()) == "internal":
            mesh = blocks.GetBlock(k)
            points_only = mesh.NewInstance()
            points_only.ShallowCopy(mesh)
            points_only.GetCellData().Initialize()
            return points_only
    raise AssertionError("no internal mesh in " + path)


def probe(mesh, points):
    # Sequential like the importer's probe: on threads, a point on a face shared by two cells
    # takes its value from either cell, which differs in the last bits from run to run.
    vtkSMPTools.SetBackend("Sequential")
    polydata = vtkPolyData()
    vtk_points = vtkPoints()
    vtk_points.SetData(numpy_to_vtk(np.ascontiguousarray(points, dtype=np.float64), deep=1))
    polydata.SetPoints(vtk_points)
    probe_filter = vtkProbeFilter()
    probe_filter.SetInputData(polydata)
    probe_filter.SetSourceData(mesh)
    probe_filter.Update()
    output = probe_filter.GetOutput().GetPointData()
    return vtk_to_numpy(output.GetArray("U")), vtk_to_numpy(output.GetArray("p")), \
        vtk_to_numpy(output.GetArray("vtkValidPointMask"))


class OpenFoamCavity(ImportTestCase):
    def test_cavity_run_imports_as_the_solver_wrote_it(self):
        case = self.path("cavity")
        shutil.copytree(TUTORIAL, case)
        for command in (["blockMesh"], ["icoFoam"], ["foamToVTK"]):
            done = subprocess.run(command, cwd=case, env=FOAM_ENVIRONMENT, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, command[0] + ": " + done.stdout[-2000:] + done.stderr[-2000:])

        run = self.assert_imports("cavity/VTK/cavity.vtm.series", "--as", "cavity")
        self.assertIn("No temperature among p; U (3 components): Temperature is zero", run.out)
        dataset = self.imported("cavity")
        # 20 x 20 cells, 21 x 21 points in a layer: the lattice falls on the mesh's points.
        self.assertEqual((dataset.size_i, dataset.size_j), (21, 21))
        self.assertEqual(dataset.step_count, 6)
        with open(self.path("dat/cavity/import.txt")) as f:
            self.assertIn("times: 0 0.1 0.2 0.3 0.4 0.5", f.read())

        vertices = dataset.vertices.reshape(-1, 3)
        # The mesh is one cell thick in z: the lattice lies in its middle plane.
        np.testing.assert_array_equal(vertices[:, 2], np.float32(0.005))
        for t, number in enumerate([0, 20, 40, 60, 80, 100]):
            mesh = internal_mesh(self.path("cavity/VTK/cavity_%d.vtm" % number))
            velocity, pressure, valid = probe(mesh, vertices)
            self.assertTrue(np.all(valid == 1))
            records = dataset.steps[t].reshape(-1, 5)
            np.testing.assert_array_equal(records[:, 0:3], velocity.astype(np.float32), "step %d" % t)
            np.testing.assert_array_equal(records[:, 3], pressure.astype(np.float32), "step %d" % t)
            # The lid moves at 1 m/s along x; the points of the top row but the corners are on it.
            np.testing.assert_array_equal(dataset.column(t, 0)[-1, 1:-1], np.ones(19, np.float32))
            np.testing.assert_array_equal(dataset.column(t, 1)[-1, 1:-1], np.zeros(19, np.float32))
            if t > 0:
                # Below the lid the flow turns: back along -x near the floor.
                self.assertLess(dataset.column(t, 0)[3, 10], 0)


if __name__ == "__main__":
    main()
