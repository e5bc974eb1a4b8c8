"""Ctrl-C during a batch: a child process gets SIGINT while a long batch runs.
KeyboardInterrupt must reach it soon, with no pool thread left behind and no
memory kept, and the next batch in the same process must work."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

# What the parent allows between SIGINT and the child's report. The poll is
# every 0.1 s and a document of the batch converts in a few milliseconds, so
# this is slack for a loaded machine, not the expected time.
MAX_LATENCY_SECONDS = 2.0

CHILD = textwrap.dedent(
    """
    import ctypes, os, signal, sys, threading, time
    import _tarnwick

    # Started from a background job, the child would inherit SIGINT ignored.
    signal.signal(signal.SIGINT, signal.default_int_handler)

    markdown = "## Section: body\\n\\n" + "".join(
        f"Paragraph {i} of a long document, with some words in it.\\n\\n" for i in range(3000))
    doc = _tarnwick.create_document_from_markdown(markdown, "docx")
    request = '{"scoped_replacements":[{"scope":"body","replace":{"from":"words","to":"terms"}}]}'
    runs = {
        "markdown": lambda docs, w: _tarnwick.markdown_from_bytes_batch(docs, workers=w),
        "patch": lambda docs, w: _tarnwick._patch_docx_batch_json(docs, request, workers=w),
    }
    expected = {
        "markdown": _tarnwick.markdown_from_bytes(doc),
        "patch": _tarnwick._patch_docx_json(doc, request),
    }
    # Minutes of work: it only ends early through the interrupt.
    docs = [doc] * 20000

    def tasks():
        return len(os.listdir("/proc/self/task"))

    class MallInfo2(ctypes.Structure):
        _fields_ = [(n, ctypes.c_size_t) for n in ("arena", "ordblks", "smblks", "hblks", "hblkhd",
                    "usmblks", "fsmblks", "uordblks", "fordblks", "keepcost")]

    libc = ctypes.CDLL(None)
    libc.mallinfo2.restype = MallInfo2

    def malloc_in_use():
        info = libc.mallinfo2()
        return info.uordblks + info.hblkhd

    base_tasks, base_threads = tasks(), threading.active_count()
    for case in sys.argv[1:]:
        name, workers, rounds = case.split(":")
        for _ in range(int(rounds)):
            print("start", flush=True)
            start = time.monotonic()
            try:
                runs[name](docs, int(workers))
                print("finished", flush=True)
            except KeyboardInterrupt:
                print("interrupted", tasks() - base_tasks, threading.active_count() - base_threads,
                      malloc_in_use(), flush=True)
            again = runs[name]([doc] * 3, int(workers))
            assert again == [expected[name]] * 3, name
    print("done", flush=True)
    """
)


def run_child(cases):
    """Runs the child on `cases` ("name:workers:rounds"), sends SIGINT after
    each "start", returns one (latency, extra tasks, extra threads, bytes
    allocated) per round."""
    proc = subprocess.Popen([sys.executable, "-c", CHILD, *cases], stdout=subprocess.PIPE,
                            text=True, env=dict(os.environ))
    rounds = []
    try:
        while True:
            line = proc.stdout.readline()
            assert line, f"child ended early: {proc.wait()}"
            if line.strip() == "done":
                break
            assert line.strip() == "start", line
            time.sleep(0.5)
            sent = time.monotonic()
            proc.send_signal(signal.SIGINT)
            reply = proc.stdout.readline().split()
            latency = time.monotonic() - sent
            assert reply and reply[0] == "interrupted", reply
            rounds.append((latency, int(reply[1]), int(reply[2]), int(reply[3])))
        assert proc.wait(timeout=60) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return rounds


@pytest.mark.parametrize(
    "case",
    ["markdown:3:1", "markdown:1:1", "patch:3:1", "patch:0:1"],
    ids=["markdown-pool", "markdown-sequential", "patch-pool", "patch-sequential"],
)
def test_ctrl_c_stops_batch_and_leaves_nothing_behind(case):
    [(latency, extra_tasks, extra_threads, _)] = run_child([case])
    assert latency < MAX_LATENCY_SECONDS
    assert (extra_tasks, extra_threads) == (0, 0)


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="counts glibc's heap")
def test_repeated_interrupts_keep_no_memory():
    # Each round copies the 20,000 inputs (about 190 MB) into the call; a
    # round that kept them, or its results, would show in the next count.
    rounds = run_child(["markdown:3:3", "markdown:1:2"])
    in_use = [r[3] for r in rounds]
    assert max(in_use) - min(in_use) < 16 << 20, in_use
