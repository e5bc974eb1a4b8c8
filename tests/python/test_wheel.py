"""The wheel that `make wheel` builds, installed with pip into a fresh virtual
environment: it carries every library the module links beyond the few that
every Linux system has, and it converts one document of each format in a
child process that cannot reach the system's copies of those libraries.
`make test` builds the wheel and names it in TARNWICK_WHEEL."""

import json
import os
import shlex
import shutil
import subprocess
import sys
import zipfile

import pytest

import _tarnwick
import fixtures as fx
import readme
from test_pdf_fonts import cjk_pdf

WHEEL = os.environ.get("TARNWICK_WHEEL", "")
pytestmark = pytest.mark.skipif(not os.path.isfile(WHEEL), reason="TARNWICK_WHEEL names no wheel (make test builds one)")

# Libraries a manylinux system always has: glibc's parts, the C++ runtime and zlib.
SYSTEM_LIBRARIES = ("libc.so.6", "libm.so.6", "libmvec.so.1", "libdl.so.2", "librt.so.1",
                    "libpthread.so.0", "ld-linux", "linux-vdso", "libstdc++.so.6", "libgcc_s.so.1",
                    "libz.so.1")
SOURCE_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def is_system_library(path):
    return os.path.basename(path).startswith(SYSTEM_LIBRARIES)


def ldd(path):
    """{soname: resolved path or "not found"} for the library and all it needs."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    found = {}
    for line in out.splitlines():
        name, arrow, rest = line.strip().partition(" => ")
        if arrow:
            found[name] = rest.rsplit(" (", 1)[0].strip()
        elif name.startswith("/"):
            found[os.path.basename(name.split(" (")[0])] = name.split(" (")[0]
    return found


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """(python, site-packages) of a new virtual environment holding only the wheel."""
    venv = tmp_path_factory.mktemp("wheel") / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-index", "--disable-pip-version-check",
                    WHEEL], check=True)
    site = subprocess.run([python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))"],
                          capture_output=True, text=True, check=True).stdout.strip()
    return python, site


def test_wheel_is_manylinux_abi3_and_holds_libraries_and_cmaps():
    name = os.path.basename(WHEEL)
    assert "-cp312-abi3-manylinux_" in name, name
    with zipfile.ZipFile(WHEEL) as z:
        names = z.namelist()
    carried = {n.split("/", 1)[1].split("-")[0] for n in names if n.startswith("tarnwick.libs/") and n[-1] != "/"}
    assert {"libqpdf", "libzip", "libicuuc", "libicudata", "libfreetype"} <= carried, carried
    assert "_tarnwick.abi3.so" in names and "_tarnwick-stubs/__init__.pyi" in names
    assert "tarnwick_data/bcmaps/GBK-EUC-H.bcmap" in names


def test_installed_module_needs_nothing_outside_the_wheel_but_system_basics(installed):
    _, site = installed
    deps = ldd(os.path.join(site, "_tarnwick.abi3.so"))
    libs = os.path.join(site, "tarnwick.libs") + os.sep
    outside = {name: path for name, path in deps.items()
               if not path.startswith(libs) and not (is_system_library(name) and os.path.isabs(path))}
    assert outside == {}
    assert any(name.startswith("libqpdf-") for name in deps)


# Run by the wheel's interpreter: converts each file named on the command line
# and lists the shared objects mapped from outside the two Python trees that
# are not system basics.
CHILD = """
import json, os, sys
import _tarnwick
SYSTEM = tuple(sys.argv[1].split(","))
out = {}
for path in sys.argv[2:]:
    with open(path, "rb") as f:
        data = f.read()
    out[os.path.basename(path)] = _tarnwick.markdown_from_bytes(data, format=path.rsplit(".", 1)[1],
                                                                include_frontmatter=False)
mapped = set()
with open("/proc/self/maps") as f:
    for line in f:
        path = line.split(None, 5)[-1].strip()
        if ".so" in path and path.startswith("/"):
            mapped.add(path)
trees = (os.path.realpath(sys.prefix) + "/", os.path.realpath(sys.base_prefix) + "/")
foreign = sorted(p for p in mapped
                 if not os.path.realpath(p).startswith(trees) and not os.path.basename(p).startswith(SYSTEM))
print(json.dumps({"markdown": out, "module": _tarnwick.__file__, "foreign": foreign}))
"""


def hiding_command(command, tmp_path):
    """`command` in a private mount namespace where every system library the
    module built from source links (other than the basics) reads as an empty
    file and the source tree's data directory as an empty one; `command`
    itself when no such namespace can be made here (not root, no unshare)."""
    if os.geteuid() != 0 or not shutil.which("unshare") or \
            subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
        return command, []
    hidden = sorted({os.path.realpath(path) for name, path in ldd(_tarnwick.__file__).items()
                     if os.path.isabs(path) and not is_system_library(name)})
    empty = tmp_path / "empty"
    empty.mkdir()
    mounts = [f"mount --bind /dev/null {shlex.quote(path)}" for path in hidden]
    bcmaps = os.path.realpath(os.path.join(SOURCE_DATA, "bcmaps"))
    if os.path.isdir(bcmaps):
        mounts.append(f"mount --bind {shlex.quote(str(empty))} {shlex.quote(bcmaps)}")
    script = " && ".join(mounts + ["exec " + shlex.join(command)])
    return ["unshare", "-m", "sh", "-c", script], hidden


def test_installed_wheel_converts_each_format_without_the_system_libraries(installed, tmp_path):
    python, site = installed
    documents = {
        "letter.docx": fx.docx(fx.p("Dear reader, this came from a DOCX.")),
        "stock.xlsx": fx.xlsx([("Stock", fx.row(1, "Item", "Count") + fx.row(2, "bolt", "4"))]),
        "deck.pptx": fx.pptx([fx.sld(fx.sp(fx.ap("A slide of text"), ph="title"))]),
        # Its font's character map is one of the CMap files the wheel carries.
        "cjk.pdf": cjk_pdf(b"GBK-EUC-H", b"GB1", [b"<D6D0CEC4>"]),
        "parts.csv": b"name,qty\nnut,10\n",
    }
    paths = []
    for name, data in documents.items():
        (tmp_path / name).write_bytes(data)
        paths.append(str(tmp_path / name))
    command, hidden = hiding_command([python, "-I", "-c", CHILD, ",".join(SYSTEM_LIBRARIES), *paths], tmp_path)
    env = {k: v for k, v in os.environ.items()
           if k not in ("PYTHONPATH", "LD_LIBRARY_PATH", "LD_PRELOAD", "TARNWICK_BCMAPS_DIR")}
    run = subprocess.run(command, capture_output=True, text=True, cwd=tmp_path, env=env)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    result = json.loads(run.stdout)
    assert result["module"] == os.path.join(site, "_tarnwick.abi3.so")
    assert result["foreign"] == []
    md = result["markdown"]
    assert "Dear reader, this came from a DOCX." in md["letter.docx"]
    assert "| bolt | 4 |" in md["stock.xlsx"]
    assert "A slide of text" in md["deck.pptx"]
    assert "中文" in md["cjk.pdf"]
    assert "| nut | 10 |" in md["parts.csv"]
    # Where the namespace could be made, the system's qpdf was among the hidden.
    assert not hidden or any("libqpdf" in path for path in hidden)


def test_readme_installs_the_wheel_on_cluster_workers(tmp_path, monkeypatch):
    """The README's helper copies the wheel to each worker and pip-installs it
    there; here pip installs into a folder of the test's (PIP_TARGET), not the
    environment the tests run in."""
    pytest.importorskip("distributed")
    from dask.distributed import Client, LocalCluster

    namespace = {"__name__": "readme"}
    script = "\n".join(block.text for block in readme.blocks("Converting a large collection on a Dask cluster"))
    exec(compile(script, "README.md", "exec"), namespace)
    target = tmp_path / "target"
    monkeypatch.setenv("PIP_TARGET", str(target))
    monkeypatch.setenv("PIP_NO_INDEX", "1")
    monkeypatch.setenv("PIP_DISABLE_PIP_VERSION_CHECK", "1")
    with LocalCluster(n_workers=1, threads_per_worker=1, local_directory=str(tmp_path / "dask")) as cluster, \
            Client(cluster) as client:
        namespace["install_on_workers"](client, WHEEL)
    assert (target / "_tarnwick.abi3.so").is_file()
    assert any(p.name.startswith("libqpdf-") for p in (target / "tarnwick.libs").iterdir())
