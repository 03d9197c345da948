#include "document/PdfDocument.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include "base/AtomicFile.h"
#include "document/ExceptionText.h"
#include "document/FrameImage.h"
#include "document/PdfNumber.h"

namespace {

using Obj = QPDFObjectHandle;

// Thrown out of QPDFWriter when the write must stop; carries the reason to report.
struct WriteStopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// QPDFWriter's output, into the temporary file of an AtomicFile.
class AtomicFilePipeline : public Pipeline {
public:
    explicit AtomicFilePipeline(AtomicFile& file) : Pipeline("document", nullptr), m_file(file) {}
    void write(unsigned char const* data, size_t length) override {
        if (!m_file.Write(data, length)) {
            throw WriteStopped(m_file.Error());
        }
    }
    void finish() override {}

private:
    AtomicFile& m_file;
};

Obj ColourSpace(const FrameImage& image) {
    if (!image.palette.empty()) {
        const std::string table(image.palette.begin(), image.palette.end());
        return Obj::newArray({Obj::newName("/Indexed"), Obj::newName("/DeviceRGB"),
                              Obj::newInteger(static_cast<long long>(image.palette.size() / 3) - 1),
                              Obj::newString(table)});
    }
    return Obj::newName(image.components == 1   ? "/DeviceGray"
                        : image.components == 4 ? "/DeviceCMYK"
                                                : "/DeviceRGB");
}

// What the image streams share while the writer asks them for their data. The first failure is
// kept: qpdf may ask a stream again after an exception, and the answer must be the same failure,
// without reading the file again.
struct ImageSource {
    FrameReader read;
    std::function<void()> written;
    std::exception_ptr failure;
};

// The keys of an image's dictionary that only its file tells: colour space, sample depth, how to
// decode them.
void DescribeImage(Obj dict, const FrameImage& image) {
    dict.replaceKey("/ColorSpace", ColourSpace(image));
    dict.replaceKey("/BitsPerComponent", Obj::newInteger(image.bitsPerComponent));
    if (image.invertedCmyk) {
        dict.replaceKey("/Decode", Obj::parse("[1 0 1 0 1 0 1 0]"));
    }
    if (image.encoding == FrameImage::Encoding::PngFlate) {
        Obj parms = dict.getKey("/DecodeParms");
        parms.replaceKey("/Colors", Obj::newInteger(image.components));
        parms.replaceKey("/BitsPerComponent", Obj::newInteger(image.bitsPerComponent));
    }
}

// The image XObject of a frame, from what its page states. The file is read once, when the
// writer reaches the stream: its description completes the dictionary (which the writer puts
// out after the data) and its data goes in, so that a run of thousands of frames never sits in
// memory at once.
Obj ImageObject(QPDF& pdf, const DocumentPage& page, ImageSource& source) {
    Obj dict = Obj::newDictionary();
    dict.replaceKey("/Type", Obj::newName("/XObject"));
    dict.replaceKey("/Subtype", Obj::newName("/Image"));
    dict.replaceKey("/Width", Obj::newInteger(page.width));
    dict.replaceKey("/Height", Obj::newInteger(page.height));
    Obj stream = pdf.newStream();
    stream.replaceDict(dict);
    Obj filter = Obj::newNull();
    Obj parms = Obj::newNull();
    if (page.kind == FrameKind::Jpeg) {
        filter = Obj::newName("/DCTDecode");
    } else if (page.kind == FrameKind::Png) {
        filter = Obj::newName("/FlateDecode");
        parms = Obj::newDictionary();
        parms.replaceKey("/Predictor", Obj::newInteger(15));
        parms.replaceKey("/Columns", Obj::newInteger(page.width));
    } // plain samples: the writer compresses them (Flate, lossless)
    // JPEG and PNG data go out as they are, asked for once: left to filter them, the writer can
    // find it cannot and ask for the data again.
    stream.setFilterOnWrite(filter.isNull());
    stream.replaceStreamData(
        [page, dict = stream.getDict(), &source](Pipeline* out) {
            if (source.failure) {
                std::rethrow_exception(source.failure);
            }
            try {
                std::string bytes;
                FrameImage image;
                std::string data;
                std::string error;
                if (!source.read(page.file, bytes, error)) {
                    throw WriteStopped(error);
                }
                if (!DescribeFrameImage(bytes, image, error) ||
                    !FrameImageData(bytes, image, data, error)) {
                    throw WriteStopped(page.file + ": " + error);
                }
                if (!MatchesPage(page, image, error)) {
                    throw WriteStopped(error);
                }
                DescribeImage(dict, image);
                bytes.clear();
                bytes.shrink_to_fit();
                out->write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
                out->finish();
                source.written();
            } catch (...) {
                source.failure = std::current_exception();
                throw;
            }
        },
        filter, parms);
    return stream;
}

Obj PageObject(QPDF& pdf, const Obj& imageStream, const DocumentPage& page, const Obj& font,
               const PageWords* words) {
    const std::string width = PdfNumber(page.width * kPointsPerPixel);
    const std::string height = PdfNumber(page.height * kPointsPerPixel);
    std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
    Obj resources = Obj::newDictionary();
    Obj xobjects = Obj::newDictionary();
    xobjects.replaceKey("/Im0", imageStream);
    resources.replaceKey("/XObject", xobjects);
    if (words != nullptr) {
        content += TextLayerContent(*words, page.height, kPointsPerPixel);
        Obj fonts = Obj::newDictionary();
        fonts.replaceKey(kTextFontResource, font);
        resources.replaceKey("/Font", fonts);
    }
    Obj pageObject = Obj::newDictionary();
    pageObject.replaceKey("/Type", Obj::newName("/Page"));
    pageObject.replaceKey("/MediaBox", Obj::parse("[0 0 " + width + " " + height + "]"));
    pageObject.replaceKey("/Resources", resources);
    pageObject.replaceKey("/Contents", pdf.newStream(content));
    return pdf.makeIndirectObject(pageObject);
}

void AddOutline(QPDF& pdf, const std::vector<OutlineEntry>& entries,
                const std::vector<Obj>& pages) {
    if (entries.empty()) {
        return;
    }
    Obj outlines = pdf.makeIndirectObject(Obj::parse("<< /Type /Outlines >>"));
    std::vector<Obj> items;
    for (const OutlineEntry& entry : entries) {
        Obj item = pdf.makeIndirectObject(Obj::newDictionary());
        item.replaceKey("/Title", Obj::newUnicodeString(entry.title));
        item.replaceKey("/Parent", outlines);
        item.replaceKey("/Dest", Obj::newArray({pages[entry.page], Obj::newName("/Fit")}));
        if (!items.empty()) {
            item.replaceKey("/Prev", items.back());
            items.back().replaceKey("/Next", item);
        }
        items.push_back(item);
    }
    outlines.replaceKey("/First", items.front());
    outlines.replaceKey("/Last", items.back());
    outlines.replaceKey("/Count", Obj::newInteger(static_cast<long long>(items.size())));
    pdf.getRoot().replaceKey("/Outlines", outlines);
    pdf.getRoot().replaceKey("/PageMode", Obj::newName("/UseOutlines"));
}

void AddInformation(QPDF& pdf, const PdfContent& content) {
    Obj info = pdf.makeIndirectObject(Obj::newDictionary());
    if (!content.pages.empty()) {
        info.replaceKey("/Title", Obj::newUnicodeString(content.pages.front().title));
    }
    info.replaceKey("/Producer", Obj::newUnicodeString(content.producer));
    info.replaceKey("/CreationDate",
                    Obj::newString(QUtil::qpdf_time_to_pdf_time(QUtil::get_current_qpdf_time())));
    pdf.getTrailer().replaceKey("/Info", info);
}

void BuildAndWrite(const PdfContent& content, const std::vector<DocumentPage>& pages,
                   AtomicFile& file, const PageWritten& pageWritten, ImageSource& source) {
    QPDF pdf;
    pdf.emptyPDF();
    pdf.setSuppressWarnings(true);
    QPDFPageDocumentHelper pageHelper(pdf);
    const Obj font = pdf.makeIndirectObject(Obj::parse(kTextFontDictionary));
    std::size_t written = 0;
    source.written = [&written, &pageWritten] {
        ++written;
        if (pageWritten && !pageWritten(written)) {
            throw WriteStopped("stopped");
        }
    };
    std::vector<Obj> pageObjects;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Obj imageStream = ImageObject(pdf, pages[i], source);
        const PageWords* words = i < content.text.size() ? &content.text[i] : nullptr;
        pageObjects.push_back(PageObject(pdf, imageStream, pages[i], font, words));
        pageHelper.addPage(QPDFPageObjectHelper(pageObjects.back()), false);
    }
    AddOutline(pdf, OutlineOf(pages), pageObjects);
    AddInformation(pdf, content);

    AtomicFilePipeline out(file);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&out);
    // Streams go out as given: JPEG and PNG data untouched; the rest compressed with Flate.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.setMinimumPDFVersion("1.5"); // 16-bit samples
    writer.write();
}

} // namespace

bool WritePdf(const PdfContent& content, const std::string& path, const PageWritten& pageWritten,
              std::string& error) {
    if (content.pages.empty()) {
        error = "there are no frames to make a document of";
        return false;
    }
    AtomicFile file(path);
    if (!file.Open()) {
        error = file.Error();
        return false;
    }
    ImageSource source{content.readFrame, nullptr, nullptr};
    try {
        std::vector<DocumentPage> pages = content.pages;
        if (!LearnKindAndSize(pages, source.read, nullptr, error)) {
            return false;
        }
        BuildAndWrite(content, pages, file, pageWritten, source);
    } catch (...) {
        // A stream's own failure says more than the writer's report of it.
        error = source.failure ? ExceptionText(source.failure) : CurrentExceptionText();
        return false;
    }
    if (!file.Commit(true)) {
        error = file.Error();
        return false;
    }
    return true;
}

bool PdfAvailable() {
    return true;
}
