"""How C++ faults in a worker reach Python: the panic exception (derived from
BaseException) with a report on stderr, MemoryError for exhausted memory, and
ValueError for ordinary error texts. The workers that fail on purpose live in
the test-only module _tarnwick_faults, built with the C++ tests."""

import importlib.machinery
import importlib.util
import os

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
FAULTS_DIR = os.environ.get("TARNWICK_FAULTS_DIR", os.path.join(HERE, "..", "..", "build", "bindings"))


def load_faults():
    path = os.path.join(FAULTS_DIR, "_tarnwick_faults.abi3.so")
    if not os.path.exists(path):
        pytest.skip(f"_tarnwick_faults not built ({path}); run `make build` first")
    loader = importlib.machinery.ExtensionFileLoader("_tarnwick_faults", path)
    spec = importlib.util.spec_from_file_location("_tarnwick_faults", path, loader=loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def faults():
    return load_faults()


@pytest.mark.parametrize("kind,message", [
    ("runtime", "broken invariant: widths disagree"),
    ("pool", "fault on a pool thread"),
    ("unknown", "internal fault in _tarnwick"),
])
def test_fault_becomes_panic_exception(faults, capfd, kind, message):
    with pytest.raises(BaseException) as info:
        faults.fault(kind)
    panic = type(info.value)
    assert panic.__name__ == "PanicException"
    assert panic.__bases__ == (BaseException,)
    assert not isinstance(info.value, Exception)
    assert info.value.args == (message,)
    out, err = capfd.readouterr()
    assert out == ""
    assert "panicked: " + message in err


def test_panic_type_is_created_once(faults):
    types = set()
    for _ in range(2):
        try:
            faults.fault("runtime")
        except BaseException as e:  # noqa: B036
            types.add(type(e))
    assert len(types) == 1


def test_bad_alloc_becomes_memory_error(faults, capfd):
    with pytest.raises(MemoryError):
        faults.fault("bad_alloc")
    assert capfd.readouterr() == ("", "")


def test_error_text_and_success(faults, capfd):
    with pytest.raises(ValueError) as info:
        faults.fault("error")
    assert type(info.value) is ValueError and str(info.value) == "plain error text"
    assert faults.fault("none") == "ok"
    assert capfd.readouterr() == ("", "")


def test_workers_run_without_the_interpreter_lock(faults):
    # "block" returns only once another Python thread has called "unblock",
    # which it can do only while the first call has released the lock.
    import threading
    result = []
    blocked = threading.Thread(target=lambda: result.append(faults.fault("block")))
    blocked.start()
    while faults.fault("blocking") == "no" and blocked.is_alive():
        pass
    assert faults.fault("unblock") == "ok"
    blocked.join()
    assert result == ["unblocked"]


def test_nothing_printed_by_module_functions(t, capfd):
    from fixtures import docx, pdf
    for call in (lambda: t.detect_format(pdf()), lambda: t.detect_format(docx("")),
                 lambda: t.detect_format(b"garbage"), lambda: t.extract_ir_json(b"", "txt")):
        try:
            call()
        except ValueError:
            pass
    assert capfd.readouterr() == ("", "")


def test_input_copy_that_exhausts_memory_is_a_memory_error():
    # The copy is made with the lock held, before any worker runs; the address
    # space is capped just above what the interpreter already holds.
    import subprocess
    import sys
    import textwrap
    import _tarnwick
    code = textwrap.dedent("""
        import os, resource, _tarnwick
        data = b"PK" + b"x" * (300 << 20)
        used = int(open("/proc/self/statm").read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
        resource.setrlimit(resource.RLIMIT_AS, (used + (100 << 20), resource.RLIM_INFINITY))
        for call in (lambda: _tarnwick.detect_format(data), lambda: _tarnwick.extract_sheet_names(data)):
            try:
                call()
                print("no error")
            except MemoryError:
                print("MemoryError")
    """)
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60,
                       env={**os.environ, "PYTHONPATH": os.path.dirname(_tarnwick.__file__)})
    assert (r.returncode, r.stdout.split(), r.stderr) == (0, ["MemoryError", "MemoryError"], "")
