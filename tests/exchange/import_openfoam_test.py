"""tarnix import of real solver runs: 2-D cases of OpenFOAM's tutorials (Debian packages openfoam
and openfoam-examples) run here with blockMesh, the tutorial's solver and foamToVTK. The imported
velocity must equal VTK's own probe of the solver's output at the imported vertices, at every
step looked at. The lid-driven cavity must show its lid in the top row; the flow around an offset
cylinder (one cell deep, but a fifth as deep as it is wide) has no data inside the cylinder; the
flow through a porous blockage runs 101 steps and changes from step to step."""

import glob
import gzip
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

TUTORIALS = "/usr/share/doc/openfoam-examples/examples/incompressible"
TUTORIAL = TUTORIALS + "/icoFoam/cavity/cavity"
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


def copy_tutorial(source, case):
    """The tutorial's files in `case`, unpacked where the package keeps them compressed."""
    shutil.copytree(source, case)
    for packed in glob.glob(os.path.join(case, "**", "*.gz"), recursive=True):
        with gzip.open(packed, "rb") as f, open(packed[:-3], "wb") as out:
            out.write(f.read())
        os.remove(packed)


class OpenFoamRun(ImportTestCase):
    def run_case(self, tutorial, name, commands):
        case = self.path(name)
        copy_tutorial(tutorial, case)
        for command in commands + [["foamToVTK"]]:
            done = subprocess.run(command, cwd=case, env=FOAM_ENVIRONMENT, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, command[0] + ": " + done.stdout[-2000:] + done.stderr[-2000:])
        return case

    def expect_probed(self, dataset, name, steps):
        """At each (step, file number), the imported velocity and pressure are VTK's probe of the
        solver's output at the imported vertices: NaN where no cell holds the vertex."""
        vertices = dataset.vertices.reshape(-1, 3)
        for t, number in steps:
            mesh = internal_mesh(self.path("%s/VTK/%s_%d.vtm" % (name, name, number)))
            velocity, pressure, valid = probe(mesh, vertices)
            records = dataset.steps[t].reshape(-1, 5)
            inside = valid == 1
            np.testing.assert_array_equal(records[inside, 0:3], velocity[inside].astype(np.float32), "step %d" % t)
            np.testing.assert_array_equal(records[inside, 3], pressure[inside].astype(np.float32), "step %d" % t)
            self.assertTrue(np.all(np.isnan(records[~inside, :4])), "step %d" % t)
        return vertices


class OpenFoamTutorials(OpenFoamRun):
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


    def test_a_case_one_cell_deep_but_not_thin_with_a_hole_imports(self):
        # 10 x 4 in the plane and 2 deep, one cell across: 2-D by its mesh, whatever its depth.
        self.run_case(TUTORIALS + "/nonNewtonianIcoFoam/offsetCylinder", "offsetCylinder",
                      [["blockMesh"], ["nonNewtonianIcoFoam"]])
        run = self.assert_imports("offsetCylinder/VTK/offsetCylinder.vtm.series", "--as", "cylinder")
        self.assertIn("in the plane z = 0", run.out)
        dataset = self.imported("cylinder")
        self.assertEqual(dataset.step_count, 41)
        with open(self.path("dat/cylinder/import.txt")) as f:
            self.assertIn("times: 0 0.05 0.1 ", f.read())
        vertices = self.expect_probed(dataset, "offsetCylinder", [(1, 20), (20, 400), (40, 800)])
        # The cylinder of radius 1 about the origin holds no data; the flow around it does.
        radius = np.hypot(vertices[:, 0], vertices[:, 1])
        self.assertGreater(np.count_nonzero(radius < 0.99), 20)
        for t in (1, 40):
            u = dataset.steps[t].reshape(-1, 5)[:, 0]
            self.assertTrue(np.all(np.isnan(u[radius < 0.99])), "step %d" % t)
            self.assertFalse(np.any(np.isnan(u[radius > 1.01])), "step %d" % t)

    def test_an_unsteady_run_of_many_steps_imports_every_step(self):
        self.run_case(TUTORIALS + "/pisoFoam/laminar/porousBlockage", "porousBlockage",
                      [["blockMesh"], ["topoSet"], ["pisoFoam"]])
        self.assert_imports("porousBlockage/VTK/porousBlockage.vtm.series", "--as", "blockage")
        dataset = self.imported("blockage")
        self.assertEqual(dataset.step_count, 101)
        with open(self.path("dat/blockage/import.txt")) as f:
            times = f.read().split("times: ")[1].split()
        self.assertEqual(times, [str(t) for t in range(101)])
        self.expect_probed(dataset, "porousBlockage", [(1, 20), (50, 1000), (99, 1980), (100, 2000)])
        # The wake behind the blockage keeps changing: no two late steps are alike.
        self.assertFalse(np.array_equal(dataset.column(99, 1), dataset.column(100, 1)))


if __name__ == "__main__":
    main()
