#include "editor/pdf_viewer.h"

#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "common/error.h"
#include "editor/page_view.h"

namespace quillbar {

namespace {

constexpr int kSettleMs = 150;
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 6;
// Pages either side of the view that are rasterised when the view is done, and keep their
// images; every other page drops its image.
constexpr int kNearPages = 2;

}  // namespace

using preview::guarded;

PDFViewer::PDFViewer(QWidget* parent)
    : QScrollArea(parent),
      scrollAreaContents(new QWidget),
      scrollAreaLayout(new QVBoxLayout(scrollAreaContents)) {
    scrollAreaLayout->setContentsMargins(preview::kMargin, preview::kMargin, preview::kMargin,
                                         preview::kMargin);
    scrollAreaLayout->setSpacing(preview::kGap);
    // The viewer sizes the column itself, from the page layout.
    scrollAreaLayout->setSizeConstraint(QLayout::SetNoConstraint);
    setWidget(scrollAreaContents);
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
    // A scroll bar that came and went would change the width the pages fit, and with it whether
    // they overflow.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &PDFViewer::settled);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PDFViewer::scrolled);
    connect(&rasterWatcher_, &QFutureWatcherBase::finished, this, &PDFViewer::rasterDone);
}

PDFViewer::~PDFViewer() {
    // The job owns copies of everything it reads, but its result must not outlive the watcher
    // that delivers it.
    rasterWatcher_.waitForFinished();
}

void PDFViewer::update(const QByteArray& pdf) {
    auto source = std::make_shared<const preview::PdfPages>(pdf);
    pdf_ = pdf;
    showSource(std::move(source), {});
    checkReady();
}

void PDFViewer::showPages(std::shared_ptr<const preview::PageSource> pages,
                          const std::vector<preview::PageImage>& images) {
    showSource(std::move(pages), images);
    checkReady();
}

bool PDFViewer::showFirstPages(const std::vector<preview::PageImage>& images) {
    std::vector<int> taken;
    for (const preview::PageImage& drawn : images) {
        if (drawn.index >= pageCount() || drawn.image.isNull() ||
            drawn.pixels != wantedPixels(drawn.index)) {
            continue;
        }
        PageView* page = pages_[static_cast<std::size_t>(drawn.index)];
        replaced_.try_emplace(drawn.index, Replaced{page->image(), page->current, page->failedAt});
        // Current: not to be drawn again from what is shown now.
        page->current = true;
        page->failedAt = QSize();
        page->setImage(drawn.image);
        taken.push_back(drawn.index);
    }
    checkReady();
    const preview::PageRange view = inView();
    for (int i = view.first; i < view.last; ++i) {
        if (std::find(taken.begin(), taken.end(), i) == taken.end()) {
            return false;
        }
    }
    return true;
}

void PDFViewer::dropFirstPages() {
    for (auto& [index, before] : replaced_) {
        if (index < pageCount()) {
            PageView* page = pages_[static_cast<std::size_t>(index)];
            page->current = before.current;
            page->failedAt = before.failedAt;
            page->setImage(std::move(before.image));
        }
    }
    replaced_.clear();
    guarded([this] {
        scheduleRaster();
        checkReady();
    });
}

preview::View PDFViewer::view() const {
    return {availableWidth(), availableHeight(), verticalScrollBar()->value(), zoom_,
            devicePixelRatioF()};
}

bool PDFViewer::busy() const {
    return rasterInFlight_ || settle_.isActive();
}

QImage PDFViewer::pageImage(int index) const {
    if (index < 0 || index >= pageCount()) {
        return {};
    }
    return pages_[static_cast<std::size_t>(index)]->image();
}

QRect PDFViewer::pageRect(int index) const {
    if (index < 0 || index >= pageCount()) {
        return {};
    }
    return layout_.pages[static_cast<std::size_t>(index)];
}

void PDFViewer::zoomIn() {
    setZoom(zoom_ * kZoomStep);
}

void PDFViewer::zoomOut() {
    setZoom(zoom_ / kZoomStep);
}

void PDFViewer::fitWidth() {
    setZoom(1);
}

void PDFViewer::setZoom(double zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::abs(zoom - 1) < 1e-9) {
        zoom = 1;  // steps in and back out land on "fit width" exactly
    }
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    guarded([this] {
        settle_.start();
        relayout(true);
        checkReady();
    });
}

void PDFViewer::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    guarded([this] {
        if (!pages_.empty()) {
            settle_.start();
        }
        if (availableWidth() != layout_.viewportWidth) {
            relayout(true);
        }
        checkReady();
    });
}

void PDFViewer::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The first sight of the pages need not wait for resizing to settle.
    settle_.stop();
    guarded([this] {
        if (availableWidth() != layout_.viewportWidth) {
            relayout(true);
        }
    });
    settled();
}

void PDFViewer::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta > 0) {
            zoomIn();
        } else if (delta < 0) {
            zoomOut();
        }
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

// Before the viewer has been laid out its viewport has no meaningful size; what it will have is
// known from the viewer's own.
int PDFViewer::availableWidth() const {
    if (isVisible() && !testAttribute(Qt::WA_PendingResizeEvent)) {
        return viewport()->width();
    }
    return contentsRect().width() - verticalScrollBar()->sizeHint().width();
}

int PDFViewer::availableHeight() const {
    if (isVisible() && !testAttribute(Qt::WA_PendingResizeEvent)) {
        return viewport()->height();
    }
    return contentsRect().height();
}

void PDFViewer::showSource(std::shared_ptr<const preview::PageSource> source,
                           const std::vector<preview::PageImage>& images) {
    source_ = std::move(source);
    ++generation_;
    replaced_.clear();
    pageSizes_ = source_->pageSizes();
    while (pages_.size() > pageSizes_.size()) {
        delete pages_.back();
        pages_.pop_back();
    }
    while (pages_.size() < pageSizes_.size()) {
        auto* page = new PageView(scrollAreaContents);
        scrollAreaLayout->addWidget(page, 0, Qt::AlignHCenter);
        page->show();
        pages_.push_back(page);
    }
    // Images of the previous pages stay on show until their pages are drawn again.
    for (PageView* page : pages_) {
        page->current = false;
        page->failedAt = QSize();
    }
    readyAnnounced_ = false;
    relayout(false);
    takeImages(images);
    scheduleRaster();
    showCursor(false);
}

void PDFViewer::setBlocks(BlockMap blocks) {
    blocks_ = std::move(blocks);
    showCursor(false);
}

void PDFViewer::setCursor(std::optional<std::pair<std::size_t, std::size_t>> block) {
    if (block == cursor_) {
        return;
    }
    cursor_ = block;
    guarded([this] { showCursor(true); });
}

QRect PDFViewer::blockRect(const BlockBox& box) const {
    const auto page = static_cast<std::size_t>(box.page);
    const QRect shown = layout_.pages[page];
    const QSizeF size = pageSizes_[page];
    const double scale = shown.width() / size.width();
    return QRectF(shown.x() + box.x * scale,
                  shown.y() + (size.height() - box.y - box.height) * scale, box.width * scale,
                  box.height * scale)
        .toAlignedRect();
}

std::vector<QRect> PDFViewer::cursorRects() const {
    std::vector<QRect> rects;
    if (!cursor_) {
        return rects;
    }
    for (const BlockBox& box : blocks_) {
        if (box.section == cursor_->first && box.block == cursor_->second && box.page >= 0 &&
            box.page < pageCount()) {
            rects.push_back(blockRect(box));
        }
    }
    return rects;
}

void PDFViewer::showCursor(bool scroll) {
    for (PageView* page : pages_) {
        if (!page->marks.empty()) {
            page->marks.clear();
            page->QWidget::update();
        }
    }
    if (!cursor_) {
        return;
    }
    for (const BlockBox& box : blocks_) {
        if (box.section != cursor_->first || box.block != cursor_->second || box.page < 0 ||
            box.page >= pageCount()) {
            continue;
        }
        const QSizeF size = pageSizes_[static_cast<std::size_t>(box.page)];
        PageView* page = pages_[static_cast<std::size_t>(box.page)];
        page->marks.emplace_back(box.x / size.width(),
                                 (size.height() - box.y - box.height) / size.height(),
                                 box.width / size.width(), box.height / size.height());
        page->QWidget::update();
    }
    const std::vector<QRect> rects = cursorRects();
    if (!scroll || rects.empty()) {
        return;
    }
    // The block's first box in sight; when it is not, it goes a quarter down the view.
    const QRect& first = rects.front();
    const int top = verticalScrollBar()->value();
    const int height = availableHeight();
    if (first.top() < top || first.bottom() > top + height) {
        verticalScrollBar()->setValue(first.top() - height / 4);
    }
}

void PDFViewer::relayout(bool keepMiddle) {
    const int viewHeight = availableHeight();
    const int oldHeight = layout_.contents.height();
    // A view at the top of the chart stays there (the first layout, before the window has its
    // size, would otherwise leave the view in the middle of the first page).
    const bool atTop = verticalScrollBar()->value() == 0;
    const double middle =
        oldHeight > 0 ? (verticalScrollBar()->value() + viewHeight / 2.0) / oldHeight : 0;
    // The scroll bar moves as the column changes size; the caller decides what to draw after.
    const QScopedValueRollback<bool> layingOut(layingOut_, true);
    layout_ = preview::layoutPages(pageSizes_, availableWidth(), zoom_);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setFixedSize(layout_.pages[i].size());
    }
    scrollAreaContents->resize(layout_.contents);
    scrollAreaLayout->activate();
    if (keepMiddle && oldHeight > 0 && !atTop) {
        verticalScrollBar()->setValue(
            qRound(middle * layout_.contents.height() - viewHeight / 2.0));
    }
}

void PDFViewer::takeImages(const std::vector<preview::PageImage>& images) {
    // An image drawn for another size than the page has now is left out; the page is drawn again.
    for (const preview::PageImage& drawn : images) {
        if (drawn.index >= pageCount() || drawn.pixels != wantedPixels(drawn.index)) {
            continue;
        }
        PageView* page = pages_[static_cast<std::size_t>(drawn.index)];
        page->current = true;
        page->failedAt = drawn.image.isNull() ? drawn.pixels : QSize();
        page->setImage(drawn.image);
    }
    dropFarImages();
}

preview::PageRange PDFViewer::inView() const {
    const int height = availableHeight();
    const int top = std::clamp(verticalScrollBar()->value(), 0,
                               std::max(0, layout_.contents.height() - height));
    return preview::pagesInView(layout_, top, height);
}

QSize PDFViewer::wantedPixels(int index) const {
    return preview::pixelSize(layout_.pages[static_cast<std::size_t>(index)].size(),
                              devicePixelRatioF());
}

bool PDFViewer::sharp(int index) const {
    const PageView* page = pages_[static_cast<std::size_t>(index)];
    if (!page->current) {
        return false;
    }
    const QSize wanted = wantedPixels(index);
    return page->failedAt == wanted || page->image().size() == wanted;
}

void PDFViewer::dropFarImages() {
    const preview::PageRange view = inView();
    for (int i = 0; i < pageCount(); ++i) {
        if (i >= view.first - kNearPages && i < view.last + kNearPages) {
            continue;
        }
        PageView* page = pages_[static_cast<std::size_t>(i)];
        if (!page->image().isNull()) {
            page->setImage(QImage());
        }
        page->current = false;
    }
}

void PDFViewer::scheduleRaster() {
    if (rasterInFlight_ || settle_.isActive() || pages_.empty()) {
        return;
    }
    const preview::PageRange view = inView();
    preview::RasterJob job;
    job.source = source_;
    job.generation = generation_;
    job.dpr = devicePixelRatioF();
    const auto want = [&](int first, int last) {
        for (int i = std::max(first, 0); i < std::min(last, pageCount()); ++i) {
            if (!sharp(i)) {
                job.pages.emplace_back(i, layout_.pages[static_cast<std::size_t>(i)].size());
            }
        }
    };
    want(view.first, view.last);
    if (job.pages.empty()) {
        // The view is done: draw its neighbours while nothing else is asked for.
        want(view.last, view.last + kNearPages);
        want(view.first - kNearPages, view.first);
    }
    if (job.pages.empty()) {
        return;
    }
    rasterInFlight_ = true;
    rasterWatcher_.setFuture(
        QtConcurrent::run([job = std::move(job)] { return preview::rasterise(job); }));
}

void PDFViewer::rasterDone() {
    rasterInFlight_ = false;
    try {
        const preview::RasterResult result = rasterWatcher_.result();
        if (result.generation == generation_) {
            // Pages drawn for a size they no longer have are dropped, as are pages of what was
            // shown before.
            takeImages(result.images);
        }
        scheduleRaster();
        checkReady();
    } catch (const std::exception&) {
        // Nothing here throws but allocation; the next scroll or resize asks again.
    }
}

void PDFViewer::settled() {
    guarded([this] {
        dropFarImages();
        scheduleRaster();
        checkReady();
    });
}

void PDFViewer::scrolled() {
    if (layingOut_) {
        return;
    }
    settled();
}

bool PDFViewer::ready() const {
    const preview::PageRange view = inView();
    for (int i = view.first; i < view.last; ++i) {
        if (!sharp(i)) {
            return false;
        }
    }
    return true;
}

void PDFViewer::checkReady() {
    if (generation_ == 0) {
        return;
    }
    if (!ready()) {
        readyAnnounced_ = false;
    } else if (!readyAnnounced_) {
        readyAnnounced_ = true;
        emit pagesReady();
    }
}

}  // namespace quillbar
