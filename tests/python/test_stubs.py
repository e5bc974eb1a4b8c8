"""The type stubs of _tarnwick: mypy finds them where the package is
installed, they match the module's functions (stubtest), and they accept right
calls and flag wrong ones. Run against a development build, the stubs are taken
from the source tree instead."""

import os
import re
import shutil
import subprocess
import sys

import pytest

import _tarnwick

_HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_STUB = os.path.join(_HERE, "..", "..", "bindings", "_tarnwick-stubs", "__init__.pyi")
INSTALLED_STUB = os.path.join(os.path.dirname(_tarnwick.__file__), "_tarnwick-stubs",
                              "__init__.pyi")
CALLS = os.path.join(_HERE, "stub_check")


@pytest.fixture(scope="module")
def mypy_env(tmp_path_factory):
    """The environment in which mypy sees the stubs: the installed stub package
    found on its own, or the source stub through MYPYPATH."""
    pytest.importorskip("mypy")
    env = dict(os.environ)
    env.pop("MYPYPATH", None)
    if os.path.exists(INSTALLED_STUB):
        if os.path.exists(SOURCE_STUB):
            with open(INSTALLED_STUB, "rb") as a, open(SOURCE_STUB, "rb") as b:
                assert a.read() == b.read(), "the installed stubs are not the source's"
    else:
        stubs = tmp_path_factory.mktemp("stubs")
        shutil.copyfile(SOURCE_STUB, stubs / "_tarnwick.pyi")
        env["MYPYPATH"] = str(stubs)
    # stubtest imports the module the tests run against.
    env["PYTHONPATH"] = os.pathsep.join(
        [os.path.dirname(_tarnwick.__file__), *filter(None, [env.get("PYTHONPATH")])])
    env["MYPY_CACHE_DIR"] = str(tmp_path_factory.mktemp("mypy_cache"))
    return env


def run(args, env):
    return subprocess.run([sys.executable, "-m", *args], env=env, capture_output=True, text=True,
                          cwd=CALLS)


def test_mypy_accepts_right_calls_and_flags_wrong_ones(mypy_env):
    result = run(["mypy", "--strict", "right_calls.py", "wrong_calls.py"], mypy_env)
    errors = re.findall(r"^(\w+\.py):(\d+): error:", result.stdout, re.M)
    with open(os.path.join(CALLS, "wrong_calls.py")) as f:
        marked = [i for i, line in enumerate(f, 1) if "# error:" in line]
    assert marked and not any(name == "right_calls.py" for name, _ in errors), result.stdout
    assert sorted({int(line) for _, line in errors}) == marked, result.stdout


def test_stubs_match_the_module(mypy_env):
    result = run(["mypy.stubtest", "_tarnwick"], mypy_env)
    assert result.returncode == 0, result.stdout + result.stderr


def test_every_function_has_a_stub_with_help():
    with open(SOURCE_STUB) as f:
        stub = f.read()
    documented = dict(re.findall(r'^def (\w+)\((?:.|\n)*?\) -> [^:]+:\n    """(.+)', stub, re.M))
    assert sorted(documented) == sorted(_tarnwick.__all__)
