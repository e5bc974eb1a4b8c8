"""Streams the object library decodes while it loads or resolves objects
(object streams, cross-reference streams) are capped: a small file that
inflates to gigabytes ends with bounded memory, with a load error or with
the objects that could be read."""

import os
import subprocess
import sys
import textwrap
import zlib

import pytest

_tarnwick = pytest.importorskip("_tarnwick")

GIB_OF_MIB_BLOCKS = 3072
CONTENT = b"BT /F1 12 Tf 72 720 Td (Hello there) Tj ET"


def adler32_repeat(adler, byte, n):
    """adler32 continued over n copies of one byte, without the bytes."""
    a, b = adler & 0xFFFF, adler >> 16
    b = (b + n * a + byte * n * (n + 1) // 2) % 65521
    a = (a + n * byte) % 65521
    return (b << 16) | a


def deflate_padded(head, mib_of_spaces):
    """zlib data of `head` followed by `mib_of_spaces` MiB of spaces, built
    from one compressed MiB repeated (about 1 KB per MiB)."""
    c = zlib.compressobj(9)
    out = bytearray(c.compress(head) + c.flush(zlib.Z_FULL_FLUSH))
    block = c.compress(b" " * (1 << 20)) + c.flush(zlib.Z_FULL_FLUSH)
    out += block * mib_of_spaces
    out += c.flush()
    out[-4:] = adler32_repeat(zlib.adler32(head), 0x20, mib_of_spaces << 20).to_bytes(4, "big")
    return bytes(out)


def object_stream(objects, pad_mib=0, length=None):
    """The body of an object stream holding `objects` ((number, body) pairs),
    its data padded with `pad_mib` MiB of spaces; `length` replaces the
    /Length value (an indirect one, say)."""
    offs, body = [], b""
    for _, o in objects:
        offs.append(len(body))
        body += o + b"\n"
    header = b" ".join(b"%d %d" % (n, off) for (n, _), off in zip(objects, offs)) + b"\n"
    data = deflate_padded(header + body, pad_mib)
    return (b"<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %s >>\nstream\n"
            % (len(objects), len(header), length or b"%d" % len(data)) + data + b"\nendstream")


def xref_stream_file(tops, streams=None, xref_pad=None, root=1):
    """A PDF 1.5 file: `tops` (number -> body) as plain objects, `streams`
    (number -> (objects, pad_mib, length)) as object streams, and a
    cross-reference stream 99; with `xref_pad` the cross-reference stream is
    deflated with that many MiB of spaces after its rows."""
    out = bytearray(b"%PDF-1.5\n")
    pos, packed = {}, {}
    bodies = dict(tops)
    for number, (objects, pad_mib, length) in (streams or {}).items():
        bodies[number] = object_stream(objects, pad_mib, length)
        for index, (n, _) in enumerate(objects):
            packed[n] = (number, index)
    for n in sorted(bodies):
        pos[n] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (n, bodies[n])
    xref_at = len(out)
    pos[99] = xref_at
    rows = [(0, 0, 65535)]
    for n in range(1, 100):
        rows.append((2,) + packed[n] if n in packed else (1, pos[n], 0) if n in pos else (0, 0, 0))
    xdata = b"".join(bytes([t]) + f.to_bytes(4, "big") + g.to_bytes(2, "big") for t, f, g in rows)
    extra = b""
    if xref_pad is not None:
        xdata = deflate_padded(xdata, xref_pad)
        extra = b" /Filter /FlateDecode"
    out += (b"99 0 obj\n<< /Type /XRef /Size 100 /W [1 4 2] /Root %d 0 R%s /Length %d >>\nstream\n"
            % (root, extra, len(xdata)) + xdata + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref_at)
    return bytes(out)


CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
PAGES = b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
PAGE = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        b"/Contents 10 0 R >>")
STREAM = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(CONTENT), CONTENT)
PLAIN = {1: CATALOG, 2: PAGES, 3: FONT, 4: PAGE, 10: STREAM}


def object_stream_file(pad_mib):
    """Catalog, page tree and font in an object stream padded to `pad_mib` MiB."""
    return xref_stream_file({4: PAGE, 10: STREAM}, {90: ([(1, CATALOG), (2, PAGES), (3, FONT)], pad_mib, None)})


def objects_outside_bomb_file(pad_mib):
    """Only an unused object sits in the padded object stream."""
    return xref_stream_file(PLAIN, {90: ([(11, b"(unused)")], pad_mib, None)})


def length_inside_bomb_file(pad_mib):
    """The catalog's object stream takes its /Length from an object of the
    padded object stream, which the library reads as soon as it reads the
    first one."""
    data = object_stream([(1, CATALOG), (2, PAGES), (3, FONT)])
    length = int(data.split(b"/Length ")[1].split(b" ")[0])
    return xref_stream_file({4: PAGE, 10: STREAM}, {80: ([(1, CATALOG), (2, PAGES), (3, FONT)], 0, b"11 0 R"),
                                                    90: ([(11, b"%d" % length)], pad_mib, None)})


def length_cycle_file(pad_mib):
    """Two object streams, each taking its /Length from the other; the second
    is padded."""
    return xref_stream_file({4: PAGE, 10: STREAM},
                            {80: ([(1, CATALOG), (2, PAGES), (3, FONT), (12, b"0")], 0, b"11 0 R"),
                             90: ([(11, b"0")], pad_mib, b"12 0 R")})


def xref_bomb_file(pad_mib):
    return xref_stream_file(PLAIN, xref_pad=pad_mib)


def test_small_object_and_xref_streams_read_normally():
    # The same layouts without padding (and a modest padding) read as usual.
    for doc in (object_stream_file(0), object_stream_file(4), objects_outside_bomb_file(0),
                length_inside_bomb_file(0), xref_bomb_file(0), xref_stream_file(PLAIN)):
        assert "Hello there" in _tarnwick.markdown_from_bytes(doc)


def run_bounded(tmp_path, name, data, call):
    """Runs `call` on the file in a fresh interpreter; returns its outcome
    ("ok <len>" or "error <message>") and how much its peak RSS grew, in MiB."""
    path = tmp_path / name
    path.write_bytes(data)
    code = textwrap.dedent(f"""
        import json, resource, _tarnwick
        data = open({str(path)!r}, "rb").read()
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        try:
            out = _tarnwick.{call}(data)
            outcome = "ok " + json.dumps(out)
        except ValueError as e:
            outcome = "error " + str(e)
        grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
        print(grown // 1024)
        print(outcome)
    """)
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=300,
                       env={**os.environ, "PYTHONPATH": os.path.dirname(_tarnwick.__file__)})
    assert r.returncode == 0 and r.stderr == "", r.stderr
    grown, outcome = r.stdout.split("\n", 1)
    return outcome.strip(), int(grown)


@pytest.mark.parametrize("call", ["markdown_from_bytes", "inspect_pdf_json", "inspect_pdf_fonts_json"])
def test_object_stream_bomb_reads_what_it_can(tmp_path, call):
    # 3 MB of file, 3 GiB inflated: the bomb is never inflated past its cap,
    # so its objects read as missing while the rest of the file is read.
    doc = objects_outside_bomb_file(GIB_OF_MIB_BLOCKS)
    assert len(doc) < 4_000_000
    outcome, grown = run_bounded(tmp_path, "objstm.pdf", doc, call)
    assert grown < 1024, outcome
    if call == "markdown_from_bytes":
        assert outcome.startswith("ok ") and "Hello there" in outcome
    else:
        assert outcome.startswith("ok "), outcome


def test_object_stream_bomb_holding_the_catalog(tmp_path):
    outcome, grown = run_bounded(tmp_path, "catalog.pdf", object_stream_file(GIB_OF_MIB_BLOCKS),
                                 "markdown_from_bytes")
    assert grown < 1024, outcome
    assert outcome.startswith(("ok ", "error ")), outcome


def test_object_stream_bomb_behind_another_streams_length(tmp_path):
    # The bomb is checked before the stream whose /Length it holds is read.
    outcome, grown = run_bounded(tmp_path, "length.pdf", length_inside_bomb_file(GIB_OF_MIB_BLOCKS),
                                 "markdown_from_bytes")
    assert grown < 1024, outcome
    assert outcome.startswith("ok ") and "Hello there" in outcome, outcome
    # Streams that need each other: the check ends, and the bomb stays shut.
    outcome, grown = run_bounded(tmp_path, "cycle.pdf", length_cycle_file(GIB_OF_MIB_BLOCKS),
                                 "markdown_from_bytes")
    assert grown < 1024, outcome
    assert outcome.startswith(("ok ", "error ")), outcome


def behind_an_update(doc):
    """`doc` with an incremental update whose table points back (/Prev) to
    the file's last cross-reference section."""
    prev = int(doc[doc.rindex(b"startxref") + 9:].split()[0])
    at = len(doc)
    return doc + (b"xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 100 /Root 1 0 R /Prev %d >>\n"
                  b"startxref\n%d\n%%%%EOF\n" % (prev, at))


def test_update_reaches_the_original_sections():
    assert "Hello there" in _tarnwick.markdown_from_bytes(behind_an_update(xref_bomb_file(0)))


@pytest.mark.parametrize("wrap", [lambda d: d, behind_an_update], ids=["last", "previous"])
def test_xref_stream_bomb_is_a_load_error(tmp_path, wrap):
    outcome, grown = run_bounded(tmp_path, "xref.pdf", wrap(xref_bomb_file(GIB_OF_MIB_BLOCKS)), "markdown_from_bytes")
    assert grown < 1024, outcome
    assert outcome == "error Invalid PDF structure", outcome


def shared_dictionary_file(n_streams, n_refs):
    """A compressed cross-reference stream in which `n_streams` object-stream
    numbers all point at one object whose dictionary holds `n_refs`
    references: read once per number, it would cost their product."""
    out = bytearray(b"%PDF-1.7\n")
    pos = {}
    long_dict = b"<< /Type /ObjStm /N 1 /First 4 /A [%s] /Length 5 >>\nstream\n7 0 1\nendstream" % (
        b" ".join([b"1 0 R"] * n_refs))
    for n, body in [(1, CATALOG), (2, PAGES), (3, FONT), (4, PAGE), (10, STREAM), (5, long_dict)]:
        pos[n] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (n, body)
    first = 100 + n_streams  # the stream numbers, after the objects said to be in them
    rows = []
    for n in range(first + n_streams):
        if n in pos:
            rows.append((1, pos[n]))
        elif 100 <= n < 100 + n_streams:
            rows.append((2, first + n - 100))
        elif n >= first:
            rows.append((1, pos[5]))
        else:
            rows.append((0, 0))
    packed = zlib.compress(b"".join(bytes([t]) + f.to_bytes(4, "big") + b"\0\0" for t, f in rows))
    xref_at = len(out)
    out += (b"99 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Filter /FlateDecode "
            b"/Length %d >>"
            b"\nstream\n" % (first + n_streams, len(packed)) + packed
            + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref_at)
    return bytes(out)


def test_object_streams_sharing_one_long_dictionary_read_it_once():
    # 20,000 stream numbers at one dictionary of 90,000 tokens: read once,
    # not 1.8 billion tokens; the page is still read.
    md = _tarnwick.markdown_from_bytes(shared_dictionary_file(20_000, 30_000))
    assert "Hello there" in md
