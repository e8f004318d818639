"""Which arrays of a source become the velocity, "Pressure" and "Temperature".

The user names them (--velocity, --pressure, --temperature); otherwise the usual names are
tried, then CF standard names. When a guess fails, the error lists what the source holds.
"""

from native_dataset import ImportError_

VECTOR_NAMES = ["velocity", "Velocity", "U", "vel", "uvw", "velocities", "wind", "current", "v"]
COMPONENT_NAMES = [
    ("u", "v", "w"), ("U", "V", "W"), ("ux", "uy", "uz"), ("vx", "vy", "vz"), ("u_x", "u_y", "u_z"),
    ("velocity_x", "velocity_y", "velocity_z"), ("Velocity_X", "Velocity_Y", "Velocity_Z"),
    ("U_0", "U_1", "U_2"), ("uo", "vo", "wo"), ("water_u", "water_v", "water_w"), ("u10", "v10", None),
]
# CF standard names of velocity components: x/y first, then east/north, with an upward partner.
STANDARD_COMPONENTS = [
    ("x_wind", "y_wind", "upward_air_velocity"),
    ("sea_water_x_velocity", "sea_water_y_velocity", "upward_sea_water_velocity"),
    ("eastward_wind", "northward_wind", "upward_air_velocity"),
    ("eastward_sea_water_velocity", "northward_sea_water_velocity", "upward_sea_water_velocity"),
    ("surface_eastward_sea_water_velocity", "surface_northward_sea_water_velocity", None),
    ("barotropic_eastward_sea_water_velocity", "barotropic_northward_sea_water_velocity", None),
]
SCALAR_NAMES = {
    "pressure": ["pressure", "p", "P", "Pressure", "pres", "press", "prs", "PRES", "p_rgh"],
    "temperature": ["temperature", "T", "Temperature", "temp", "TEMP", "theta", "thetao", "t2m", "sst"],
}
STANDARD_SCALAR_WORD = {"pressure": "pressure", "temperature": "temperature"}


class Catalogue:
    """The point arrays of a source: name -> component count, and CF standard names."""

    def __init__(self, components, standard_names=None, dims=None):
        self.components = dict(components)
        self.standard_names = dict(standard_names or {})
        self.dims = dict(dims or {})

    def listing(self):
        items = []
        for name, count in self.components.items():
            text = name
            if count > 1:
                text += " (%d components)" % count
            elif name in self.dims:
                text += " (%s)" % ", ".join(self.dims[name])
            items.append(text)
        return "; ".join(items) if items else "no point arrays"

    def find(self, name, scalar):
        """The array called `name` (exact, else ignoring case); scalar: True, False or None (any)."""
        def fits(have):
            return scalar is None or (self.components[have] == 1) == scalar
        for have in self.components:
            if have == name and fits(have):
                return have
        for have in self.components:
            if have.lower() == name.lower() and fits(have):
                return have
        return None

    def by_standard_name(self, standard_name):
        for name, value in self.standard_names.items():
            if value == standard_name and self.components.get(name) == 1:
                return name
        return None


class Velocity:
    """Either one vector array or two or three scalar arrays (the third may be None)."""

    def __init__(self, vector=None, scalars=None):
        self.vector = vector
        self.scalars = scalars

    def describe(self):
        if self.vector:
            return self.vector
        return ", ".join(s for s in self.scalars if s)


def _fail(what, tried, catalogue, option, extra=""):
    raise ImportError_("no %s array found (tried %s); the source holds: %s; choose one with %s NAME%s"
                       % (what, ", ".join(tried), catalogue.listing(), option, extra))


def choose_velocity(catalogue, requested):
    if requested:
        names = [n.strip() for n in requested.split(",")]
        if len(names) == 1:
            have = catalogue.find(names[0], None)
            if have is None:
                _fail("velocity", ["'%s'" % names[0]], catalogue, "--velocity")
            if catalogue.components[have] == 1:
                raise ImportError_("--velocity %s names a scalar array; give a vector array or the components "
                                   "as --velocity U,V[,W]" % names[0])
            return Velocity(vector=have)
        if len(names) > 3 or not all(names):
            raise ImportError_("--velocity takes one vector array or two or three scalar arrays, not '%s'" % requested)
        found = []
        for n in names:
            have = catalogue.find(n, True)
            if have is None:
                _fail("velocity component", ["'%s'" % n], catalogue, "--velocity")
            found.append(have)
        return Velocity(scalars=(found + [None])[:3])
    for name in VECTOR_NAMES:
        have = catalogue.find(name, False)
        if have is not None and catalogue.components[have] in (2, 3):
            return Velocity(vector=have)
    for u, v, w in COMPONENT_NAMES:
        if u in catalogue.components and v in catalogue.components and \
                catalogue.components[u] == 1 and catalogue.components[v] == 1:
            return Velocity(scalars=[u, v, w if w in catalogue.components else None])
    for u, v, w in STANDARD_COMPONENTS:
        have_u, have_v = catalogue.by_standard_name(u), catalogue.by_standard_name(v)
        if have_u and have_v:
            return Velocity(scalars=[have_u, have_v, catalogue.by_standard_name(w) if w else None])
    _fail("velocity", ["velocity", "U", "u/v", "ux/uy", "CF eastward/northward or x/y velocities"], catalogue,
          "--velocity", " (a vector) or --velocity U,V[,W]")


def choose_scalar(catalogue, role, requested, taken):
    """The array for `role` ("pressure" or "temperature"); None for requested "none" (zeros)."""
    option = "--" + role
    if requested is not None:
        if requested == "none":
            return None
        have = catalogue.find(requested, True)
        if have is None:
            _fail(role, ["'%s'" % requested], catalogue, option, ", or %s none for zeros" % option)
        return have
    for name in SCALAR_NAMES[role]:
        have = catalogue.find(name, True)
        if have is not None and have not in taken:
            return have
    word = STANDARD_SCALAR_WORD[role]
    for name, standard_name in catalogue.standard_names.items():
        if word in standard_name and catalogue.components.get(name) == 1 and name not in taken:
            return name
    _fail(role, SCALAR_NAMES[role][:4] + ["a CF standard_name with '%s'" % word], catalogue, option,
          ", or %s none for zeros" % option)
