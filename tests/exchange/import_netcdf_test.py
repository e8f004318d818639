"""tarnix import of NetCDF files written here by the NetCDF library (python3-netcdf4) and by
ncgen: 1-D and curvilinear coordinates, CF fill values and packing, several files along time,
and the files it must refuse."""

import subprocess

import netCDF4
import numpy as np

from import_support import ImportTestCase, main

NY, NX = 5, 7


def fields(t):
    """u, v, pressure, temperature of step t on the (NY, NX) grid, all distinct."""
    j, i = np.mgrid[0:NY, 0:NX].astype(np.float32)
    return i + 100 * t, -j * 0.5, i * j + t, 280 + j + 0.25 * t


def create(path, times, lat, lon, time_units="hours since 2000-01-01 00:00", extra=None):
    """A CF file with (time, lat, lon) variables uo, vo, p, temp; lat/lon 1-D axes."""
    with netCDF4.Dataset(path, "w") as nc:
        nc.createDimension("time", None)
        nc.createDimension("lat", NY)
        nc.createDimension("lon", NX)
        time = nc.createVariable("time", "f8", ("time",))
        time.units = time_units
        time.standard_name = "time"
        nc.createVariable("lat", "f4", ("lat",)).setncatts({"units": "degrees_north"})
        nc.createVariable("lon", "f4", ("lon",)).setncatts({"units": "degrees_east"})
        nc["lat"][:] = lat
        nc["lon"][:] = lon
        names = {"uo": "eastward_sea_water_velocity", "vo": "northward_sea_water_velocity",
                 "p": "sea_water_pressure", "temp": "sea_water_temperature"}
        for name, standard_name in names.items():
            variable = nc.createVariable(name, "f4", ("time", "lat", "lon"), fill_value=-1e20)
            variable.standard_name = standard_name
        for k, (value, step) in enumerate(times):
            time[k] = value
            for name, values in zip(names, fields(step)):
                nc[name][k] = values
        if extra:
            extra(nc)


CURVILINEAR_CDL = """netcdf curvilinear {
dimensions:
  time = UNLIMITED ; eta = 3 ; xi = 4 ;
variables:
  double time(time) ; time:units = "seconds since 2020-01-01" ;
  float lon_rho(eta, xi) ; lon_rho:standard_name = "longitude" ; lon_rho:units = "degrees_east" ;
  float lat_rho(eta, xi) ; lat_rho:standard_name = "latitude" ; lat_rho:units = "degrees_north" ;
  short u(time, eta, xi) ; u:coordinates = "lon_rho lat_rho" ; u:_FillValue = -32767s ;
    u:scale_factor = 0.5 ; u:add_offset = 1. ;
  float v(time, eta, xi) ; v:coordinates = "lon_rho lat_rho" ; v:missing_value = 9999.f ;
  float pressure(time, eta, xi) ; pressure:coordinates = "lon_rho lat_rho" ;
  float temperature(time, eta, xi) ; temperature:coordinates = "lon_rho lat_rho" ;
data:
  time = 0, 60 ;
  lon_rho = 0, 1, 2, 3,  0.5, 1.5, 2.5, 3.5,  1, 2, 3, 4 ;
  lat_rho = 0, 0.1, 0.2, 0.3,  1, 1.1, 1.2, 1.3,  2, 2.1, 2.2, 2.3 ;
  u = 0, 2, 4, 6,  8, _, 12, 14,  16, 18, 20, 22,
      1, 3, 5, 7,  9, 11, 13, 15,  17, 19, 21, 23 ;
  v = 1, 2, 3, 4,  5, 6, 9999, 8,  9, 10, 11, 12,
      1, 2, 3, 4,  5, 6, 7, 8,  9, 10, 11, 12 ;
  pressure = 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 ;
  temperature = 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 ;
}
"""


class NetcdfImport(ImportTestCase):
    def expect_fields(self, dataset, steps, flip_y):
        self.assertEqual(dataset.step_count, len(steps))
        for t, step in enumerate(steps):
            u, v, p, temperature = fields(step)
            order = (lambda a: a[::-1]) if flip_y else (lambda a: a)
            for k, expected in [(0, u), (1, v), (3, p), (4, temperature)]:
                np.testing.assert_array_equal(dataset.column(t, k), order(expected), "step %d column %d" % (t, k))
            np.testing.assert_array_equal(dataset.column(t, 2), np.zeros((NY, NX), np.float32))

    def test_cf_axes_with_latitude_running_south(self):
        lat = np.linspace(50, 40, NY)
        lon = np.linspace(-3, 3, NX)
        create(self.path("ocean.nc"), [(0, 0), (6, 1), (12, 2)], lat, lon)
        run = self.assert_imports("ocean.nc", "--as", "ocean")
        self.assertIn("velocity uo, vo, pressure p, temperature temp; grid turned: y reversed", run.out)
        dataset = self.imported("ocean")
        # Rows run north: the file's last latitude row is the dataset's first.
        np.testing.assert_array_equal(dataset.vertices[:, 0, 1], lat[::-1].astype(np.float32))
        np.testing.assert_array_equal(dataset.vertices[0, :, 0], lon.astype(np.float32))
        self.expect_fields(dataset, [0, 1, 2], flip_y=True)

    def test_several_files_concatenated_in_time_order(self):
        lat, lon = np.linspace(0, 4, NY), np.linspace(0, 6, NX)
        # The second file counts in days from a later date; its steps fall between the first's.
        create(self.path("a.nc"), [(0, 0), (48, 2)], lat, lon)
        create(self.path("b.nc"), [(0.5, 1), (2.5, 3)], lat, lon, time_units="days since 2000-01-01 12:00")
        self.assert_imports("b.nc", "a.nc", "--as", "joined", "--pressure", "p", "--temperature", "temp")
        self.expect_fields(self.imported("joined"), [0, 1, 2, 3], flip_y=False)
        with open(self.path("dat/joined/import.txt")) as f:
            # In the units of the first file named: days since 2000-01-01 12:00.
            self.assertIn("times: -0.5 0.5 1.5 2.5", f.read())
        with open(self.path("dat/joined/times.txt")) as f:
            self.assertEqual(f.read(), "-0.5\n0.5\n1.5\n2.5\n")

    def test_curvilinear_grid_and_fill_values_from_ncgen(self):
        with open(self.path("curvilinear.cdl"), "w") as f:
            f.write(CURVILINEAR_CDL)
        subprocess.run(["ncgen", "-o", self.path("curvilinear.nc"), self.path("curvilinear.cdl")], check=True)
        self.assert_imports("curvilinear.nc", "--as", "curvilinear", "--velocity", "u,v")
        dataset = self.imported("curvilinear")
        self.assertEqual((dataset.size_i, dataset.size_j, dataset.step_count), (4, 3, 2))
        np.testing.assert_array_equal(dataset.vertices[1, :, 0], np.float32([0.5, 1.5, 2.5, 3.5]))
        np.testing.assert_array_equal(dataset.vertices[2, :, 1], np.float32([2, 2.1, 2.2, 2.3]))
        u = dataset.column(0, 0)
        self.assertTrue(np.isnan(u[1, 1]))  # _FillValue of the packed shorts
        self.assertEqual(u[2, 3], np.float32(22 * 0.5 + 1))  # scale_factor and add_offset
        self.assertTrue(np.isnan(dataset.column(0, 1)[1, 2]))  # missing_value
        self.assertEqual(np.count_nonzero(np.isnan(dataset.column(1, 0))), 0)
        np.testing.assert_array_equal(dataset.column(0, 4).ravel(), np.arange(12, 0, -1, dtype=np.float32))

    def test_bad_files_are_refused_with_one_line_and_dat_unchanged(self):
        lat, lon = np.linspace(0, 4, NY), np.linspace(0, 6, NX)
        create(self.path("good.nc"), [(0, 0)], lat, lon)

        def three_d(nc):
            nc.createDimension("depth", 3)
            nc.createVariable("u", "f4", ("time", "depth", "lat", "lon"))
            nc.createVariable("v", "f4", ("time", "depth", "lat", "lon"))
        create(self.path("deep.nc"), [(0, 0)], lat, lon, extra=three_d)

        def staggered(nc):
            nc.createDimension("lon_u", NX - 1)
            nc.createVariable("u", "f4", ("time", "lat", "lon_u"))[0] = np.zeros((NY, NX - 1))
            nc.createVariable("v", "f4", ("time", "lat", "lon"))[0] = np.zeros((NY, NX))
        create(self.path("staggered.nc"), [(0, 0)], lat, lon, extra=staggered)
        with open(self.path("good.nc"), "rb") as f:
            whole = f.read()
        with open(self.path("cut.nc"), "wb") as f:
            f.write(whole[:len(whole) // 2])
        with netCDF4.Dataset(self.path("long.nc"), "w") as nc:
            nc.createDimension("time", 201)
            nc.createDimension("y", 2)
            nc.createDimension("x", 2)
            for name in ("u", "v", "p", "T"):
                nc.createVariable(name, "f4", ("time", "y", "x"))[:] = np.zeros((201, 2, 2))
        cases = [
            ("missing array", ["good.nc", "--temperature", "salt"], "no temperature array found (tried 'salt')"),
            ("listing of what the file holds", ["good.nc", "--velocity", "water_u,water_v"],
             "the source holds: uo (time, lat, lon); vo (time, lat, lon); p (time, lat, lon); temp (time, lat, lon)"),
            ("3-D data", ["deep.nc", "--velocity", "u,v"], "'u' is 3-D data (dimensions time, depth, lat, lon)"),
            ("mismatched sizes", ["staggered.nc", "--velocity", "u,v"], "must share one grid"),
            ("truncated file", ["cut.nc"], "cut.nc: "),
        ]
        for label, arguments, reason in cases:
            with self.subTest(label):
                self.assert_refused(arguments + ["--as", "bad"], reason)
        # More steps than the loader once kept are imported whole.
        self.assert_imports("long.nc", "--as", "long")
        self.assertEqual(self.imported("long").step_count, 201)


if __name__ == "__main__":
    main()
