"""Batch patching: one request over many packages, sequential or on a pool,
results in input order, the first error ending the call."""

import json
import os
import subprocess
import sys
import textwrap
import threading

import pytest

from test_patch import counters, core, docx, err, pkg

REQ = json.dumps({"scoped_replacements": [["body", ["keep", "kept"]]]})
DOCS = [docx(f"<w:p><w:r><w:t>keep {i} " + "pad " * (300 * (40 - i)) + "</w:t></w:r></w:p>") for i in range(40)]

BATCH = ["_patch_docx_batch_json", "_patch_pptx_batch_json", "_patch_xlsx_batch_json"]
BATCH_REPORT = [f + "_with_report" for f in BATCH]


def threads():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("Threads:"))


def test_empty_batches(t):
    for fn in BATCH:
        assert getattr(t, fn)([], "{}") == []
    for fn in BATCH_REPORT:
        assert getattr(t, fn)([], "{}") == "[]"
    for fn in BATCH + BATCH_REPORT:
        assert err(getattr(t, fn), [], "") == "json error: EOF while parsing a value at line 1 column 0"


@pytest.mark.parametrize("workers", [None, 0, 1, 2, 8, 64])
def test_results_equal_single_calls_in_input_order(t, workers):
    expected = [t._patch_docx_json(d, REQ) for d in DOCS]
    assert t._patch_docx_batch_json(DOCS, REQ, workers=workers) == expected


def test_report_array(t):
    s = t._patch_docx_batch_json_with_report(DOCS, REQ, workers=4)
    assert " " not in s and "},{" in s
    reports = json.loads(s)
    assert len(reports) == 40
    assert all(r["report"] == counters(1, 1, 1) for r in reports)
    assert [bytes(r["content"]) for r in reports] == t._patch_docx_batch_json(DOCS, REQ, workers=1)
    titled = docx("<w:p/>", {"docProps/core.xml": core("<dc:title/>")})
    two = json.loads(t._patch_docx_batch_json_with_report([titled, titled], '{"set_core_title":"T"}'))
    assert [r["report"] for r in two] == [counters(1, 1, 1)] * 2


@pytest.mark.parametrize("workers", [None, 0, 1, 4])
def test_one_failing_document_fails_the_batch(t, workers):
    docs = list(DOCS)
    docs[2] = docx("<w:p><w:r><w:t>nothing here</w:t></w:r></w:p>")
    assert err(t._patch_docx_batch_json, docs, REQ, workers=workers) == \
        "text not found in word/document.xml: keep"
    assert err(t._patch_docx_batch_json, [DOCS[0], b"junk", DOCS[1]], REQ, workers=workers).startswith("zip error: ")


def test_arguments(t):
    with pytest.raises(OverflowError):
        t._patch_docx_batch_json([], "", workers=-1)
    with pytest.raises(TypeError, match="workers"):
        t._patch_docx_batch_json([], "{}", workers=2.5)
    with pytest.raises(TypeError, match="contents"):
        t._patch_docx_batch_json("abc", 5)
    assert err(t._patch_pptx_batch_json, [DOCS[0]], '{"scoped_replacements":[{"scope":"body","replace":["a","b"]}]}') \
        .startswith("json error: unknown variant `body`, expected one of `slide_titles`")


def test_concurrent_batches_from_python_threads(t):
    wb = pkg({"xl/workbook.xml": '<workbook><sheets><sheet name="S1" sheetId="1"/></sheets></workbook>',
              "xl/sharedStrings.xml": "<sst><si><t>keep</t></si></sst>"})
    xreq = json.dumps({"rename_sheets": [["S1", "S2"]], "scoped_replacements": [["cell_text", ["keep", "kept", "all", "exact", True]]]})
    docs = DOCS[:8]
    want_docx = t._patch_docx_batch_json(docs, REQ, workers=1)
    want_xlsx = t._patch_xlsx_batch_json([wb] * 8, xreq, workers=1)
    before = threads()
    results, failures = [], []

    def run():
        try:
            for _ in range(3):
                results.append(t._patch_docx_batch_json(docs, REQ, workers=4) == want_docx)
                results.append(t._patch_xlsx_batch_json([wb] * 8, xreq, workers=4) == want_xlsx)
        except Exception as e:  # pragma: no cover - reported below
            failures.append(e)

    pool = [threading.Thread(target=run) for _ in range(8)]
    for th in pool:
        th.start()
    for th in pool:
        th.join()
    assert not failures and len(results) == 48 and all(results)
    # A joined Python thread may take a moment to leave the process.
    import time
    deadline = time.monotonic() + 5
    while threads() != before and time.monotonic() < deadline:
        time.sleep(0.01)
    assert threads() == before
    t._patch_docx_batch_json(docs, REQ, workers=4)
    assert threads() == before


def test_threads_that_cannot_start_fail_the_batch(t):
    # An address-space limit leaves no room for thread stacks: the pool
    # cannot start, the call says so, and no thread is left behind.
    code = textwrap.dedent("""
        import json, resource, _tarnwick as t
        from test_patch import docx
        docs = [docx('<w:p><w:r><w:t>keep</w:t></w:r></w:p>')] * 200
        req = json.dumps({"scoped_replacements": [["body", ["keep", "kept"]]]})
        t._patch_docx_batch_json(docs[:2], req, workers=2)
        status = lambda key: int(next(l for l in open("/proc/self/status") if l.startswith(key)).split()[1])
        resource.setrlimit(resource.RLIMIT_AS, (status("VmSize:") * 1024 + 64 * 2**20, resource.RLIM_INFINITY))
        try:
            t._patch_docx_batch_json(docs, req, workers=200)
            print("no error")
        except ValueError as e:
            print(e)
        print(status("Threads:"))
    """)
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.pathsep.join([os.path.dirname(t.__file__), here])
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60,
                       env={**os.environ, "PYTHONPATH": path})
    lines = r.stdout.splitlines()
    assert len(lines) == 2 and lines[0].startswith("thread pool error: ") and lines[1] == "1", r.stdout + r.stderr
