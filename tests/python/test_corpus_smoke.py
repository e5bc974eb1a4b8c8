"""Smoke run over the shared corpus of real files: every module function that
takes a document either answers or raises ValueError; nothing crashes, panics
or prints. The corpus is found beside the repository (../shared/corpus) or at
$TARNWICK_CORPUS."""

import os

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def find_corpus():
    candidates = [os.environ.get("TARNWICK_CORPUS"),
                  os.path.join(ROOT, "..", "shared", "corpus"),
                  os.path.join(ROOT, "..", "..", "shared", "corpus")]
    for c in candidates:
        if c and os.path.isdir(c):
            return os.path.abspath(c)
    return None


CORPUS = find_corpus()
DOCUMENT_EXTENSIONS = (".docx", ".xlsx", ".pptx", ".pdf", ".csv", ".psv")


def corpus_files():
    if CORPUS is None:
        return []
    out = []
    for folder in sorted(os.listdir(CORPUS)):
        for name in sorted(os.listdir(os.path.join(CORPUS, folder))):
            if name.endswith(DOCUMENT_EXTENSIONS):
                out.append(os.path.join(folder, name))
    return out


FILES = corpus_files()
pytestmark = pytest.mark.skipif(not FILES, reason="no corpus beside the repository (../shared/corpus)")


def answers_or_value_error(call):
    try:
        result = call()
    except ValueError as e:
        assert type(e) is ValueError and str(e)
        return None
    assert isinstance(result, (str, list, bytes))
    return result


@pytest.mark.parametrize("relpath", FILES or ["none"])
def test_corpus_file(t, capfd, relpath):
    with open(os.path.join(CORPUS, relpath), "rb") as f:
        data = f.read()
    ext = os.path.splitext(relpath)[1]
    detected = answers_or_value_error(lambda: t.detect_format(data))
    if not relpath.startswith("broken/") and ext in (".docx", ".xlsx", ".pptx", ".pdf"):
        assert detected == ext
    fmt = "csv" if ext in (".csv", ".psv") else ext
    answers_or_value_error(lambda: t.markdown_from_bytes(data, fmt))
    answers_or_value_error(lambda: t.extract_ir_json(data, fmt))
    answers_or_value_error(lambda: t.docling_from_bytes(data, fmt))
    if ext == ".pdf":
        answers_or_value_error(lambda: t.inspect_pdf_json(data))
        answers_or_value_error(lambda: t.inspect_pdf_fonts_json(data))
    if ext == ".xlsx":
        answers_or_value_error(lambda: t.extract_sheet_names(data))
        answers_or_value_error(lambda: t.extract_tables_ir_json(data, True, False, True))
    if ext in (".csv", ".psv"):
        answers_or_value_error(lambda: t.extract_csv_tables_ir_json(data, "|" if ext == ".psv" else ","))
    assert capfd.readouterr() == ("", "")
