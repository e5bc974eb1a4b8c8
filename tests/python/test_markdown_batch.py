"""markdown_from_bytes_batch: argument forms, thread counts, input order,
failures and the released interpreter lock."""

import threading

import pytest

from fixtures import docx, p

D = [docx(p(f"D{i}")) for i in range(20)]


def test_empty_and_equal_to_single_conversions(t):
    assert t.markdown_from_bytes_batch([]) == []
    single = [t.markdown_from_bytes(d) for d in D]
    for w in (None, 0, 1, 2, 8, True, 65535):
        assert t.markdown_from_bytes_batch(D, workers=w) == single, w
    assert t.markdown_from_bytes_batch(D[:1], workers=8) == single[:1]
    kw = {"include_frontmatter": False, "markdown_style": "human"}
    assert t.markdown_from_bytes_batch(D, "docx", 4, **kw) == [t.markdown_from_bytes(d, **kw) for d in D]


def test_order_kept_for_documents_of_very_different_sizes(t):
    # Sizes fall from about 20 MB to 1 KB, so later documents finish first.
    sizes = [int(20_000_000 * (1_000 / 20_000_000) ** (i / 63)) for i in range(64)]
    unit = p("lorem ipsum dolor sit amet")
    docs = [docx(unit * max(1, s // len(unit)) + p(f"end {i}")) for i, s in enumerate(sizes)]
    parallel = t.markdown_from_bytes_batch(docs, workers=8)
    assert parallel == t.markdown_from_bytes_batch(docs, workers=1)
    assert [m.rsplit("\n", 2)[-2] for m in parallel] == [f"end {i}" for i in range(64)]


def test_accepted_content_forms(t):
    expected = t.markdown_from_bytes_batch(D[:2])
    assert t.markdown_from_bytes_batch(tuple(D[:2])) == expected
    assert t.markdown_from_bytes_batch([bytearray(D[0]), list(D[1])]) == expected


@pytest.mark.parametrize(
    "contents, exc, msg",
    [
        ([[256]], OverflowError, "out of range integral type conversion attempted"),
        ([[-1]], OverflowError, "out of range integral type conversion attempted"),
        (b"abc", TypeError, "argument 'contents': 'int' object cannot be cast as 'Sequence'"),
        ((x for x in []), TypeError, "argument 'contents': 'generator' object cannot be cast as 'Sequence'"),
    ],
)
def test_content_errors(t, contents, exc, msg):
    with pytest.raises(exc) as e:
        t.markdown_from_bytes_batch(contents)
    assert type(e.value) is exc and str(e.value) == msg


def test_str_contents_refused(t):
    for contents in ("abc", ["abc"]):
        with pytest.raises(TypeError, match=r"^argument 'contents': "):
            t.markdown_from_bytes_batch(contents)


def test_workers_errors(t):
    with pytest.raises(OverflowError):
        t.markdown_from_bytes_batch(D, workers=-1)
    for w in (2.5, "4"):
        with pytest.raises(TypeError, match=r"^argument 'workers': "):
            t.markdown_from_bytes_batch(D, workers=w)


def test_one_broken_document_fails_the_whole_call(t):
    with pytest.raises(ValueError) as single:
        t.markdown_from_bytes(b"junk")
    for w in (1, 4):
        with pytest.raises(ValueError) as e:
            t.markdown_from_bytes_batch([D[0], b"junk", D[1]], workers=w)
        assert str(e.value) == str(single.value)


def test_settings_checked_before_any_document(t):
    with pytest.raises(TypeError) as e:
        t.markdown_from_bytes_batch(D, force_extract=1)
    assert str(e.value) == "'int' object cannot be cast as 'bool'"
    with pytest.raises(ValueError) as e:
        t.markdown_from_bytes_batch([b"junk", b"junk"], markdown_style="x")
    assert str(e.value) == "markdown_style must be one of: compact, human"


def test_force_extract_accepted(t):
    assert t.markdown_from_bytes_batch(D[:3], force_extract=True) == t.markdown_from_bytes_batch(D[:3])


def test_interpreter_lock_released_during_batch(t):
    docs = [docx(p("x" * 50) * 20_000)] * 16
    count = 0
    done = threading.Event()

    def counter():
        nonlocal count
        while not done.is_set():
            count += 1

    th = threading.Thread(target=counter)
    th.start()
    try:
        for w in (1, 4):
            before = count
            t.markdown_from_bytes_batch(docs, workers=w)
            assert count - before > 1000, w
    finally:
        done.set()
        th.join()
