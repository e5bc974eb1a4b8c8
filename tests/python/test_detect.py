"""detect_format: the PDF header rules, the package probes and the package
layer's errors as detect_format reports them."""

import io
import os
import struct
import subprocess
import sys
import textwrap
import zipfile

import pytest

import _tarnwick

from fixtures import CONTENT_TYPES, entry_data_span, find_shared, patch_entry, pdf, pkg, docx, pptx, sld, xlsx

NOT_DETECTED = ("Could not detect format from file content "
                "(supported: .docx, .xlsx, .csv, .pptx, .pdf; csv requires explicit format)")
CT = "[Content_Types].xml"


@pytest.fixture(autouse=True)
def prints_nothing(capfd):
    yield
    assert capfd.readouterr() == ("", "")


def detect_error(t, content):
    with pytest.raises(ValueError) as info:
        t.detect_format(content)
    assert type(info.value) is ValueError
    return str(info.value)


@pytest.mark.parametrize("content", [
    b"%PDF-1.7",
    b"%PDF-",
    b"\xef\xbb\xbf\r\n \t\x0c%PDF-1.4",
    b" " * 1019 + b"%PDF-",
    b" " * 1019 + b"%PDF-" + b"x" * 5000,
    b"%PDF-1.4" + b"\0" * 3000,
])
def test_pdf_header(t, content):
    assert t.detect_format(content) == ".pdf"


def test_real_pdf(t):
    assert t.detect_format(pdf("Hi")) == ".pdf"


@pytest.mark.parametrize("content", [
    b"",
    b"\xef\xbb\xbf",
    b"%PDF",
    b"\x0b%PDF-1.7",               # vertical tab is not white space here
    b" " * 1020 + b"%PDF-",        # header must end within the first 1,024 bytes
    b"\xef\xbb\xbf\xef\xbb\xbf%PDF-",  # only one mark is skipped
    b"\xef\xbb%PDF-",
    b"a,b\n1,2\n",
])
def test_not_pdf_goes_to_the_package_reader(t, content):
    assert detect_error(t, content).startswith("ZIP error: invalid Zip archive: ")


@pytest.mark.parametrize("parts,ct,expected", [
    ({"word/document.xml": "<a/>"}, CONTENT_TYPES, ".docx"),
    ({"word/document.xml": "<a/>", "xl/workbook.xml": "<a/>"}, CONTENT_TYPES, ".docx"),
    ({"xl/workbook.xml": "<a/>", "ppt/presentation.xml": "<a/>"}, CONTENT_TYPES, ".xlsx"),
    ({"ppt/presentation.xml": "<a/>"}, CONTENT_TYPES, ".pptx"),
    ({"xl/workbook.xml": "<a/>"}, CONTENT_TYPES, ".xlsx"),
    ({"word/document.xml": "<a/>"}, None, ".docx"),
])
def test_package_probes(t, parts, ct, expected):
    assert t.detect_format(pkg(parts, ct=ct)) == expected


def test_builders_are_detected(t):
    assert t.detect_format(docx("")) == ".docx"
    assert t.detect_format(xlsx([("S", "")])) == ".xlsx"
    assert t.detect_format(pptx([sld()])) == ".pptx"


@pytest.mark.parametrize("parts", [{"data.csv": "a,b"}, {"Word/Document.xml": "<a/>"}, {}])
def test_package_without_probe_part(t, parts):
    message = detect_error(t, pkg(parts))
    assert message == NOT_DETECTED
    assert len(message) == 116


@pytest.mark.parametrize("ct,expected", [
    (b"<Types>\xff</Types>", "IO error: stream did not contain valid UTF-8"),
])
def test_content_types_errors_exact(t, ct, expected):
    assert detect_error(t, pkg({"word/document.xml": "<a/>"}, ct=ct)) == expected


def test_content_types_malformed(t):
    message = detect_error(t, pkg({"word/document.xml": "<a/>"}, ct=b"<Types><Default></Types>"))
    assert message.startswith("XML parse error: ")


def test_content_types_size_limit(t):
    big = b"<Types/>" + b" " * (67108865 - 8)
    message = detect_error(t, pkg({"word/document.xml": "<a/>"}, ct=big))
    assert message == ("XML parse error: Part '[Content_Types].xml' exceeds maximum uncompressed size "
                       "(67108865 bytes > 67108864 bytes)")
    assert t.detect_format(pkg({"word/document.xml": "<a/>"}, ct=big[:-1])) == ".docx"


def lying_size_package(real_size):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        with z.open(CT, "w", force_zip64=False) as f:
            f.write(b"<Types/>")
            chunk = b" " * (1 << 20)
            for _ in range(real_size >> 20):
                f.write(chunk)
        z.writestr("word/document.xml", "<a/>")
    return patch_entry(buf.getvalue(), CT, local={22: ("<I", 100)}, central={24: ("<I", 100)})


def test_lying_declared_size_is_an_io_error_with_bounded_memory(tmp_path):
    # Measured in a fresh interpreter: the peak RSS of this one is already high.
    path = tmp_path / "lying.zip"
    path.write_bytes(lying_size_package(200 * 1000 * 1000))
    code = textwrap.dedent(f"""
        import resource, time, _tarnwick
        data = open({str(path)!r}, "rb").read()
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        start = time.monotonic()
        try:
            _tarnwick.detect_format(data)
            message = "no error"
        except ValueError as e:
            message = str(e)
        elapsed = time.monotonic() - start
        grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
        print(message.startswith("IO error: "), elapsed < 2.0, grown < 50 * 1024, message, elapsed, grown)
    """)
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60,
                       env={**os.environ, "PYTHONPATH": os.path.dirname(_tarnwick.__file__)})
    assert r.stdout.split()[:3] == ["True", "True", "True"], r.stdout + r.stderr
    assert r.stderr == ""


def test_corrupt_deflate_stream(t):
    data = bytearray(pkg({"word/document.xml": "<a/>"}, ct=CONTENT_TYPES * 20))
    start, length = entry_data_span(bytes(data), CT)
    data[start + length // 2] ^= 0x55
    assert detect_error(t, bytes(data)).startswith("IO error: ")


def test_encrypted_entry(t):
    data = pkg({"word/document.xml": "<a/>"})
    flags_local = struct.unpack_from("<H", data, 6)[0]
    data = patch_entry(data, CT, local={6: ("<H", flags_local | 1)}, central={8: ("<H", flags_local | 1)})
    assert detect_error(t, data).startswith("ZIP error: ")


def test_truncated_packages_never_crash(t):
    data = docx("<w:p/>")
    for n in range(0, len(data), 7):
        try:
            assert t.detect_format(data[:n]) == ".docx"
        except ValueError as e:
            assert str(e).startswith(("ZIP error: ", "IO error: ", "XML parse error: ")) or str(e) == NOT_DETECTED


CORPUS = find_shared("corpus")


@pytest.mark.skipif(CORPUS is None, reason="no shared/corpus above the repository")
@pytest.mark.parametrize("kind", ["docx", "xlsx", "pptx", "pdf"])
def test_corpus_documents_are_detected(t, kind):
    folder = os.path.join(CORPUS, kind)
    names = [n for n in sorted(os.listdir(folder)) if n.endswith("." + kind)]
    assert names
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            assert t.detect_format(f.read()) == "." + kind, name
