"""detect_format: the PDF header rules, the package probes and the package
layer's errors as detect_format reports them."""

import pytest

from fixtures import pdf

NOT_DETECTED = ("Could not detect format from file content "
                "(supported: .docx, .xlsx, .csv, .pptx, .pdf; csv requires explicit format)")
CT = "[Content_Types].xml"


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
