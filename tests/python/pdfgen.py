"""Small PDF fixtures for the PDF tests: objects in, a file with a correct
cross-reference table out; pages of text, scans and images; titles; and a
document encrypted with the 40-bit standard security handler."""

import hashlib
import zlib


def pdf(objs, trailer=b"", header=b"%PDF-1.7\n"):
    """objs[i] is the body of object i+1; object 1 must be the catalog."""
    out = bytearray(header)
    offs = []
    for i, body in enumerate(objs, 1):
        offs.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body)
    x = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offs)
    out += b"trailer\n<< /Size %d /Root 1 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, trailer, x)
    return bytes(out)


def stream(data, extra=b"", flate=False):
    if flate:
        data = zlib.compress(data)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n%s\nendstream" % (len(data), extra, data)


def img(w, h):
    return (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
            b"/BitsPerComponent 8 /Length 1 >>\nstream\n\x00\nendstream" % (w, h))


F1 = b"<< /Font << /F1 3 0 R >> >>"  # object 3 is always Helvetica
F1_IMG = b"<< /Font << /F1 3 0 R >> /XObject << /Im0 4 0 R >> >>"  # object 4: first extra object
TEXT = (b"BT /F1 12 Tf 72 720 Td (The quick brown fox jumps over the lazy dog) Tj 0 -14 Td "
        b"(Pack my box with five dozen liquor jugs) Tj 0 -14 Td (How vexingly quick daft zebras jump) Tj ET")
SCAN = b"q 612 0 0 792 0 0 cm /Im0 Do Q"


def catalog_and_pages(n_pages, first_page):
    kids = b" ".join(b"%d 0 R" % (first_page + 2 * i) for i in range(n_pages))
    return [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, n_pages),
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]


def page_objects(contents, res, first):
    objs = []
    for i, c in enumerate(contents):
        r = res[i] if isinstance(res, list) else res
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %d 0 R >>"
                    % (r, first + 2 * i + 1))
        objs.append(stream(c))
    return objs


# A font named without widths and of no family whose widths are known: its
# text is measured by estimate (half an em a character).
UNMEASURED = b"<< /Type /Font /Subtype /Type1 /BaseFont /Optima >>"
F1_UNMEASURED = b"<< /Font << /F1 4 0 R >> >>"


def pages(contents, res=F1, extra=(), trailer=b""):
    """One page per content stream; res is one Resources text or a list (one per page)."""
    first = 4 + len(extra)
    return pdf(catalog_and_pages(len(contents), first) + list(extra) + page_objects(contents, res, first), trailer)


def text_and_scans(n, scan_pages):
    """n pages; pages in scan_pages draw a 1000x1000 image, the others carry three lines of text."""
    return pages([SCAN if p in scan_pages else TEXT for p in range(1, n + 1)],
                 res=[F1_IMG if p in scan_pages else F1 for p in range(1, n + 1)], extra=[img(1000, 1000)])


EMPTY = pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [] /Count 0 >>"])
SCAN1 = text_and_scans(1, {1})
MIXED2 = text_and_scans(2, {2})
MIXED8 = text_and_scans(8, {8})
IMGBASED = pages([b"BT /F1 12 Tf 72 720 Td (Hi) Tj ET q 10 0 0 10 0 0 cm /Im0 Do Q"], res=F1_IMG,
                 extra=[img(10, 10)])


def vector(n_tj):
    """1,000 path operators and n_tj shows of a 6-letter string."""
    return pages([b"0 0 m 1 1 l\n" * 500 + b"BT /F1 12 Tf" + b" (abcdef) Tj" * n_tj + b" ET"])


TYPE3 = pages([b"BT /T1 12 Tf (ABCDE) Tj (EDCBA) Tj (ABCDE) Tj ET"], res=b"<< /Font << /T1 4 0 R >> >>",
              extra=[b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
                     b"/CharProcs << >> /Encoding << /Differences [65 /A /B /C /D /E] >> /FirstChar 65 "
                     b"/LastChar 69 /Widths [500 500 500 500 500] >>"])
_T0 = [b"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
       b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) "
       b"/Ordering (Identity) /Supplement 0 >> /W [1 [500 500 500 500 500 500]] >>"]
_HEX = b"BT /C0 12 Tf <000100020003> Tj <000400050006> Tj <000100030005> Tj ET"
TYPE0 = pages([_HEX], res=b"<< /Font << /C0 4 0 R >> >>", extra=_T0)
TYPE0_T1 = pages([_HEX + b" " + TEXT], res=b"<< /Font << /C0 4 0 R /F1 3 0 R >> >>", extra=_T0)


def titled(title_obj, direct=False):
    if direct:
        return pages([TEXT], trailer=b"/Info << /Title %s >> " % title_obj)
    return pages([TEXT], extra=[b"<< /Title %s >>" % title_obj], trailer=b"/Info 4 0 R ")


# ---- the 40-bit standard security handler (RC4, revision 2) ----

_PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")


def _rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def encrypted_text_page(user, owner=b"owner"):
    """One text page whose content stream is encrypted; opening it needs `user`."""
    pad = lambda pw: (pw + _PAD)[:32]  # noqa: E731
    doc_id = b"0123456789abcdef"
    o = _rc4(hashlib.md5(pad(owner)).digest()[:5], pad(user))
    p = (-4).to_bytes(4, "little", signed=True)
    key = hashlib.md5(pad(user) + o + p + doc_id).digest()[:5]
    u = _rc4(key, _PAD)
    content_id = 5
    obj_key = hashlib.md5(key + content_id.to_bytes(3, "little") + (0).to_bytes(2, "little")).digest()[:10]
    objs = catalog_and_pages(1, 4)
    objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 5 0 R >>" % F1)
    objs.append(stream(_rc4(obj_key, TEXT)))
    objs.append(b"<< /Filter /Standard /V 1 /R 2 /O <%s> /U <%s> /P -4 >>" % (o.hex().encode(), u.hex().encode()))
    return pdf(objs, trailer=b"/Encrypt 6 0 R /ID [<%s> <%s>] " % (doc_id.hex().encode(), doc_id.hex().encode()))


def shared_pages(n_pages, content, n_links=0):
    """n_pages pages that all draw one content stream and, with n_links, all list one Annots
    array of n_links references to one link annotation: a small file whose pages multiply."""
    kids = b" ".join(b"%d 0 R" % (7 + i) for i in range(n_pages))
    annots = b" /Annots 6 0 R" if n_links else b""
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, n_pages),
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            stream(content, flate=True),
            b"<< /Subtype /Link /Rect [72 700 300 720] /A << /S /URI /URI (https://example.com/x) >> >>",
            b"[" + b"5 0 R " * n_links + b"]"]
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 4 0 R%s >>"
            % (F1, annots))
    return pdf(objs + [page] * n_pages)


def repeated_contents(copies, size):
    """Two pages: the first lists one Flate stream of `size` bytes `copies` times in its Contents
    array (a small file whose page content joins to copies x size bytes), the second is TEXT."""
    body = b"BT /F1 12 Tf 72 720 Td (Filler) Tj ET\n" + b" " * size
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 >>",
                b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", stream(body, flate=True),
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents [%s] >>"
                % (F1, b"4 0 R " * copies),
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 7 0 R >>" % F1,
                stream(TEXT)])


def tagged_wide_table(rows=20000, width=40000):
    """One page of `rows` marked words, each the one cell of a row of a tagged Table, and a last
    row of `width` cells of which only the first holds a word: a table far wider than any real one
    over many marked items."""
    shows = b"".join(b"/P << /MCID %d >> BDC BT /F1 2 Tf %d %.3f Td (w%d) Tj ET EMC\n"
                     % (i, 20 + 30 * (i % 19), 780 - 0.038 * i, i) for i in range(rows))
    trs = [b"<< /S /TR /K << /S /TD /K %d >> >>" % i for i in range(rows - 1)]
    trs.append(b"<< /S /TR /K [<< /S /TD /K %d >> %s] >>" % (rows - 1, b"<< /S /TD >> " * (width - 1)))
    table = b"<< /S /Table /Pg 4 0 R /K [%s] >>" % b" ".join(trs)
    return pdf([b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
                b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 6 0 R >>" % F1,
                b"<< /Type /StructTreeRoot /K << /S /Document /Pg 4 0 R /K [%s] >> >>" % table,
                stream(shows, flate=True)])


def tagged_table_over_pages(n_pages=10000, rows=1000, width=1000):
    """A tagged Table of `rows` rows of `width` cells on page 1, the first cell of each of its first
    60 rows a marked word ("r0", "r1", ...), in a document of `n_pages` pages: the other pages all
    draw one short text, so each page's table search meets the table's many cells."""
    marked = min(rows, 60)
    shows = b"".join(b"/P << /MCID %d >> BDC BT /F1 8 Tf 72 %d Td (r%d) Tj ET EMC\n" % (r, 700 - 10 * r, r)
                     for r in range(marked))
    empty = b"<< /S /TD >> " * (width - 1)
    trs = b" ".join(b"<< /S /TR /K [%s %s] >>" % (b"<< /S /TD /K %d >>" % r if r < marked else b"", empty)
                    for r in range(rows))
    kids = b" ".join(b"%d 0 R" % (8 + i) for i in range(n_pages - 1))
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %d 0 R >>"
    return pdf([b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
                b"<< /Type /Pages /Kids [4 0 R %s] /Count %d >>" % (kids, n_pages),
                b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                page % (F1, 6),
                b"<< /Type /StructTreeRoot /K << /S /Table /Pg 4 0 R /K [%s] >> >>" % trs,
                stream(shows, flate=True),
                stream(TEXT)]
               + [page % (F1, 7)] * (n_pages - 1))
