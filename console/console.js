// The operator console. Every value that comes from the gateway is put on the
// page as text (textContent), never as markup. The admin key lives in this
// tab's session storage only and goes out as the Authorization header of
// every data call, and as the first message of the live log.
'use strict';

const KEY_ITEM = 'vesk.adminKey';
const ENTERPRISE_ITEM = 'vesk.enterprise';  // the enterprise last chosen
const APPLICATIONS_EVERY_MS = 2000;
const LOG_LINES_KEPT = 2000;
const LOG_RETRY_MS = 3000;
const POLICY_VIOLATION = 1008;
const FETCH_QUEUED = 'The fetch is queued: follow it under Applications and in the live log.';

const CATALOGS = [
  { title: 'Business entities', plural: 'businessEntities', one: 'businessEntity' },
  { title: 'Enterprises', plural: 'enterprises', one: 'enterprise' },
  { title: 'Countries', plural: 'countries', one: 'country' },
  { title: 'Regions', plural: 'regions', one: 'region' },
  { title: 'Units', plural: 'units', one: 'unit' },
  { title: 'Purposes', plural: 'purposes', one: 'purpose' },
];
const LOCKS = [
  { type: 'GetVetDocumentLock', flag: 'LockGetIncomingVD', label: 'documents' },
  { type: 'GetStockEntryLock', flag: 'LockGetStockEntry', label: 'stock' },
];

// ---- small DOM helpers: text only ----

function el(tag, props, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(props || {})) {
    if (name === 'text') node.textContent = value;
    else if (name === 'class') node.className = value;
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else if (value === true) node.setAttribute(name, '');
    else if (value !== false && value !== undefined && value !== null) node.setAttribute(name, String(value));
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

function table(headers, rows, empty) {
  if (rows.length === 0) return el('p', { class: 'empty', text: empty });
  return el('table', {}, el('thead', {}, el('tr', {}, headers.map((h) => el('th', { text: h })))),
    el('tbody', {}, rows));
}

function badge(text, kind) {
  return el('span', { class: 'badge ' + (kind || '') }, text);
}

function statusKind(status) {
  if (['COMPLETED', 'INCOMING', 'ACCEPTED'].includes(status)) return 'ok';
  if (['REJECTED', 'UNPROCESSABLE', 'WRONG COUNT'].includes(status)) return 'bad';
  return 'busy';
}

// The samples of the Prometheus text format: {name, labels, value} for
// every line that is not a comment.
function parseMetrics(text) {
  const out = [];
  for (const line of String(text).split('\n')) {
    const m = /^([a-zA-Z_:][\w:]*)(?:\{(.*)\})? (\S+)$/.exec(line);
    if (!m) continue;
    const labels = {};
    for (const l of (m[2] || '').matchAll(/(\w+)="((?:[^"\\]|\\.)*)"/g)) {
      labels[l[1]] = l[2].replace(/\\(.)/g, (_, c) => (c === 'n' ? '\n' : c));
    }
    out.push({ name: m[1], labels, value: Number(m[3]) });
  }
  return out;
}

function pretty(value) {
  return typeof value === 'string' ? value : JSON.stringify(value, null, 2);
}

// A box for a view's errors and one for its notices.
function messages() {
  const error = el('p', { class: 'error', role: 'alert' });
  const notice = el('p', { class: 'notice', role: 'status' });
  return {
    nodes: [error, notice],
    fail(e) { notice.textContent = ''; error.textContent = e instanceof Error ? e.message : String(e); },
    say(text) { error.textContent = ''; notice.textContent = text; },
    recovered() { error.textContent = ''; },
    clear() { error.textContent = ''; notice.textContent = ''; },
  };
}

// ---- the gateway ----

// message: what was asked and the answer; detail: the gateway's own text.
class ApiError extends Error {
  constructor(status, message, detail) {
    super(message);
    this.status = status;
    this.detail = detail;
  }
}

function adminKey() {
  return sessionStorage.getItem(KEY_ITEM) || '';
}

async function api(method, path, body) {
  const init = { method, headers: { Authorization: adminKey() }, cache: 'no-store' };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const res = await fetch(path, init);
  const text = await res.text();
  let data = text;
  if ((res.headers.get('Content-Type') || '').includes('json') && text.trim() !== '') {
    try { data = JSON.parse(text); } catch { /* shown as text */ }
  }
  if (res.status === 403) {
    forgetKey('The gateway refused the key: ' + text);
    throw new ApiError(403, text, text);
  }
  if (!res.ok) {
    const message = data && typeof data === 'object' && data.message ? data.message
      : typeof data === 'string' && data !== '' ? data : 'no answer text';
    throw new ApiError(res.status, `${method} ${path}: ${res.status} ${message}`, message);
  }
  return data;
}

const enc = encodeURIComponent;

// ---- views ----

let stopView = () => {};
let enterprises = null;  // GUID -> MyEnterprise, once loaded
let enumsCache = null;

async function loadEnterprises() {
  const be = await api('GET', '/myBusinessEntity/enterprises');
  enterprises = (be && be.Enterprises) || {};
  return be;
}

function rememberEnterprise(guid) {
  sessionStorage.setItem(ENTERPRISE_ITEM, guid);
}

// A chooser of the own enterprise; a GUID field when the list cannot be had.
async function enterpriseChooser(onChange) {
  const wrap = el('label', {}, 'Enterprise');
  let input;
  try {
    if (!enterprises) await loadEnterprises();
    const list = Object.values(enterprises).sort((a, b) => a.Name.localeCompare(b.Name));
    input = el('select', { id: 'enterprise' }, list.map((e) => el('option', { value: e.GUID, text: `${e.Name} (${e.GUID})` })));
    if (list.length === 0) input.append(el('option', { value: '', text: 'no own enterprise stored' }));
  } catch {
    input = el('input', { id: 'enterprise', placeholder: 'enterprise GUID', size: 38 });
  }
  const remembered = sessionStorage.getItem(ENTERPRISE_ITEM);
  if (remembered && (input.tagName === 'INPUT' || [...input.options].some((o) => o.value === remembered))) input.value = remembered;
  input.addEventListener('change', () => {
    rememberEnterprise(input.value);
    onChange();
  });
  wrap.append(input);
  return { node: wrap, value: () => input.value.trim() };
}

// What the documents and stock views share: the chosen enterprise, the
// message boxes, the stored list that `list` draws, and one record's XML.
async function enterpriseView(title, list) {
  const msg = messages();
  const body = el('div');
  const xml = el('div');
  const chooser = await enterpriseChooser(() => refresh());
  const base = () => `/myenterprise/${enc(chooser.value())}`;
  async function refresh() {
    if (!chooser.value()) { body.replaceChildren(el('p', { class: 'empty', text: 'Choose an enterprise.' })); return; }
    try { body.replaceChildren(...await list()); } catch (err) { msg.fail(err); }
  }
  async function showXml(route, heading) {
    try {
      const text = await api('GET', `${base()}/${route}`);
      xml.replaceChildren(el('h3', { text: heading }), el('pre', { id: 'xml', text: text }));
    } catch (err) { msg.fail(err); }
  }
  const mount = (view, ...actions) => view.append(el('h2', { text: title }),
    el('div', { class: 'toolbar' }, chooser.node, ...actions), ...msg.nodes, body, xml);
  return { msg, base, refresh, showXml, mount };
}

const views = {
  async enterprises(view) {
    const msg = messages();
    const body = el('div');
    const remote = el('div');
    view.append(el('h2', { text: 'Own enterprises' }),
      el('p', { class: 'muted', text: 'Counters are the documents and stock entries stored for each enterprise; a lock is held while a list request of its kind is queued or under way.' }),
      ...msg.nodes, body,
      el('div', { class: 'toolbar' },
        el('button', { class: 'secondary', type: 'button', onclick: () => showActivityLocations(remote, msg) }, 'Activity locations from the remote service')),
      remote);
    const render = async () => {
      const be = await loadEnterprises();
      if (!be) {
        body.replaceChildren(el('p', { class: 'empty', text: 'The own business entity is not stored yet: the gateway learns it at start from the remote service (-issuerid).' }));
        return;
      }
      const rows = Object.values(be.Enterprises || {}).map((e) => el('tr', {},
        el('td', {}, el('strong', { text: e.Name }), el('br'), el('span', { class: 'mono muted', text: e.GUID })),
        el('td', { text: e.AddressView }),
        el('td', {}, el('a', { href: '#documents', onclick: () => rememberEnterprise(e.GUID) }, String(e.TotalIncomingVD))),
        el('td', {}, el('a', { href: '#stock', onclick: () => rememberEnterprise(e.GUID) }, String(e.TotalStockEntries))),
        el('td', {}, LOCKS.map((l) => el('div', {}, l.label + ': ',
          e[l.flag] ? [badge('locked', 'busy'), ' ', el('button', { class: 'secondary', type: 'button', onclick: () => unlock(e, l) }, 'Unlock')]
            : badge('free', 'ok'))))));
      body.replaceChildren(el('p', {}, 'Business entity ', el('span', { class: 'mono', text: be.GUID })),
        table(['Enterprise', 'Address', 'Documents', 'Stock entries', 'Locks'], rows, 'No active enterprise.'));
    };
    const unlock = async (e, l) => {
      try {
        await api('GET', `/myBusinessEntity/${enc(e.GUID)}/unlock/${l.type}`);
        msg.say(`${l.label} lock of ${e.Name} released`);
        await render();
      } catch (err) { msg.fail(err); }
    };
    try { await render(); } catch (err) { msg.fail(err); }
  },

  async applications(view) {
    const msg = messages();
    const body = el('div');
    const detail = el('div');
    let selected = null;
    view.append(el('h2', { text: 'Application queue' }),
      el('p', { class: 'muted', text: `Every operation on the remote service runs as an application; this list refreshes every ${APPLICATIONS_EVERY_MS / 1000} s while it is open.` }),
      el('div', { class: 'toolbar' },
        el('button', { class: 'danger', type: 'button', onclick: deleteAll }, 'Delete all')),
      ...msg.nodes, body, detail);
    async function deleteAll() {
      if (!confirm('Delete every application of the queue?')) return;
      try {
        await api('DELETE', '/applications/deleteAll');
        msg.say('The queue was emptied.');
        await refresh();
      } catch (err) { msg.fail(err); }
    }
    async function show(id) {
      selected = id;
      try {
        const a = await api('GET', `/application/${enc(id)}`);
        detail.replaceChildren(el('h3', { text: `Application ${a.Id}` }),
          ...['DataRawXML', 'RequestRawXML', 'ResponseRawXML', 'GetResultRequestRawXML', 'ResultRawXML']
            .filter((f) => a[f]).map((f) => [el('h3', { text: f }), el('pre', { text: a[f] })]).flat());
      } catch (err) { msg.fail(err); }
    }
    let busy = false;
    let listFailed = false;  // only the list's own error goes when the list comes back
    async function refresh() {
      if (busy) return;
      busy = true;
      try {
        const list = (await api('GET', '/applications')) || [];
        list.sort((a, b) => String(b.IssueDate).localeCompare(String(a.IssueDate)));
        const rows = list.map((a) => el('tr', { class: 'clickable' + (a.Id === selected ? ' selected' : ''), onclick: () => show(a.Id).then(refresh) },
          el('td', { class: 'mono', text: a.IssueDate }),
          el('td', { text: a.Type }),
          el('td', {}, badge(a.Status, statusKind(a.Status))),
          el('td', { class: 'mono', text: a.EnterpriseGUID }),
          el('td', { class: 'mono', text: a.ReferencedDocumentID }),
          el('td', { text: String(a.Attempts) }),
          el('td', { class: 'mono', text: a.ApplicationID }),
          el('td', { text: [a.ErrorCode, a.ErrorValue].filter(Boolean).join(' ') })));
        body.replaceChildren(el('p', { text: `${list.length} application(s)` }),
          table(['Issued', 'Type', 'Status', 'Enterprise', 'Document', 'Polls', 'Remote id', 'Error'], rows, 'No application in the queue.'));
        if (listFailed) msg.recovered();
        listFailed = false;
      } catch (err) { listFailed = true; msg.fail(err); } finally { busy = false; }
    }
    await refresh();
    const timer = setInterval(refresh, APPLICATIONS_EVERY_MS);
    return () => clearInterval(timer);
  },

  async status(view) {
    const msg = messages();
    const body = el('div');
    view.append(el('h2', { text: 'Status' }),
      el('p', { class: 'muted', text: `From the gateway's metrics (/metrics), refreshed every ${APPLICATIONS_EVERY_MS / 1000} s while open.` }),
      ...msg.nodes, body);
    async function refresh() {
      try {
        const series = parseMetrics(await api('GET', '/metrics'));
        const of = (name) => series.filter((s) => s.name === name);
        const queue = of('vesk_applications').filter((s) => s.value > 0).map((s) => el('tr', {},
          el('td', { text: s.labels.type }), el('td', {}, badge(s.labels.status, statusKind(s.labels.status))),
          el('td', { text: String(s.value) })));
        const failed = of('vesk_remote_calls_total').filter((s) => s.labels.outcome !== '200').map((s) => el('tr', {},
          el('td', { text: s.labels.service }), el('td', { text: s.labels.operation }),
          el('td', {}, badge(s.labels.outcome, 'bad')), el('td', { text: String(s.value) })));
        const synced = new Map(of('vesk_catalog_sync_timestamp_seconds').map((s) => [s.labels.catalog, s.value]));
        const took = new Map(of('vesk_catalog_last_sync_duration_seconds').map((s) => [s.labels.catalog, s.value]));
        const catalogs = of('vesk_catalog_records').map((s) => el('tr', {},
          el('td', { text: s.labels.catalog }), el('td', { text: String(s.value) }),
          el('td', { class: 'mono', text: new Date(synced.get(s.labels.catalog) * 1000).toLocaleString() }),
          el('td', { text: took.get(s.labels.catalog) ? `${took.get(s.labels.catalog).toFixed(1)} s` : '' })));
        body.replaceChildren(
          el('h3', { text: 'Queue by status' }), table(['Type', 'Status', 'Applications'], queue, 'The queue is empty.'),
          el('h3', { text: 'Remote call errors since start' }),
          table(['Service', 'Operation', 'Outcome', 'Calls'], failed, 'No remote call failed.'),
          el('h3', { text: 'Catalog freshness' }),
          table(['Catalog', 'Records', 'Synchronised (sync time)', 'Last sync took'], catalogs, 'No catalog.'));
        msg.recovered();
      } catch (err) { msg.fail(err); }
    }
    await refresh();
    const timer = setInterval(refresh, APPLICATIONS_EVERY_MS);
    return () => clearInterval(timer);
  },

  async catalogs(view) {
    const msg = messages();
    const cards = el('div', { class: 'cards' });
    const which = el('select', { id: 'catalog' }, CATALOGS.map((c) => el('option', { value: c.one, text: c.title })));
    const guid = el('input', { id: 'guid', placeholder: 'GUID', size: 38 });
    const record = el('div');
    const lookup = async (nocache) => {
      try {
        const r = await api('GET', `/${which.value}/${enc(guid.value.trim())}${nocache ? '/nocache' : ''}`);
        record.replaceChildren(el('pre', { id: 'record', text: pretty(r) }));
        msg.clear();
      } catch (err) { msg.fail(err); }
    };
    view.append(el('h2', { text: 'Reference catalogs' }), ...msg.nodes, cards,
      el('h3', { text: 'A record by GUID' }),
      el('form', { class: 'toolbar', onsubmit: (ev) => { ev.preventDefault(); lookup(false); } },
        which, guid, el('button', { type: 'submit' }, 'From the store'),
        el('button', { class: 'secondary', type: 'button', onclick: () => lookup(true) }, 'From the remote service')),
      record);
    for (const c of CATALOGS) cards.append(catalogCard(c, msg, (g) => { which.value = c.one; guid.value = g; lookup(false); }));
  },

  async documents(view) {
    const v = await enterpriseView('Incoming veterinary documents', list);
    const act = async (fn) => {
      try { v.msg.say(await fn()); await v.refresh(); } catch (err) { v.msg.fail(err); }
    };
    v.mount(view,
      el('button', { type: 'button', onclick: () => act(async () => { await api('GET', `${v.base()}/vetdocuments/fetchAllIncomingFromVesk`); return FETCH_QUEUED; }) }, 'Fetch from the remote service'),
      el('button', { class: 'secondary', type: 'button', onclick: () => v.refresh() }, 'Refresh'),
      el('button', { class: 'danger', type: 'button', onclick: () => confirm('Delete every stored document of this enterprise?') && act(async () => { await api('GET', `${v.base()}/vetdocuments/deleteAll`); return 'Stored documents deleted.'; }) }, 'Delete stored'));
    async function accept(d) {
      if (!confirm(`Accept document ${d.UUID} (${productOf(d.CertifiedConsignment)})? The whole consignment is accepted.`)) return;
      await act(async () => { await api('POST', `${v.base()}/vetdocuments/processIncoming`, [d.UUID]); return `Acceptance of ${d.UUID} is queued.`; });
    }
    async function list() {
      const docs = (await api('GET', `${v.base()}/vetdocuments`)) || [];
      const rows = docs.map((d) => el('tr', {},
        el('td', { class: 'mono', text: d.UUID }),
        el('td', { text: d.IssueDate }),
        el('td', {}, badge(d.LocalStatus, statusKind(d.LocalStatus))),
        el('td', { text: productOf(d.CertifiedConsignment) }),
        el('td', { text: volumeOf(d.CertifiedConsignment && d.CertifiedConsignment.Batch) }),
        el('td', { text: d.DateOfProduction }),
        el('td', { text: d.ExpiryDate }),
        el('td', {}, el('button', { class: 'secondary', type: 'button', onclick: () => v.showXml(`vetdocumentXML/${enc(d.UUID)}`, `Document ${d.UUID}`) }, 'XML'), ' ',
          d.LocalStatus === 'INCOMING' ? el('button', { type: 'button', onclick: () => accept(d) }, 'Accept') : null)));
      return [el('p', { text: `${docs.length} document(s)` }),
        table(['UUID', 'Issued', 'Status', 'Product', 'Volume', 'Produced', 'Expires', ''], rows, 'No document stored for this enterprise: fetch them from the remote service.')];
    }
    await v.refresh();
  },

  async stock(view) {
    const v = await enterpriseView('Stock entries', list);
    v.mount(view,
      el('button', { type: 'button', onclick: fetchList }, 'Fetch from the remote service'),
      el('button', { class: 'secondary', type: 'button', onclick: () => v.refresh() }, 'Refresh'));
    async function fetchList() {
      try {
        await api('GET', `${v.base()}/stockentries/GetStockEntryListOperation`);
        v.msg.say(FETCH_QUEUED);
      } catch (err) { v.msg.fail(err); }
    }
    async function resolve(s, volume) {
      const n = Number(volume);
      if (volume === '' || !Number.isFinite(n) || n < 0) { v.msg.fail('The counted volume must be a number of at least 0.'); return; }
      if (!confirm(`Report a counted volume of ${n} for stock entry ${s.GUID}?`)) return;
      try {
        await api('POST', `${v.base()}/stockentry/${enc(s.GUID)}/resolveDiscrepancy`, { Volume: n });
        v.msg.say(`The discrepancy resolution of ${s.GUID} is queued.`);
      } catch (err) { v.msg.fail(err); }
    }
    async function list() {
      const entries = (await api('GET', `${v.base()}/stockentries`)) || [];
      const rows = entries.map((s) => {
        const counted = el('input', { type: 'number', step: 'any', min: 0, size: 8, value: s.Batch ? s.Batch.Volume : '', 'aria-label': 'counted volume' });
        return el('tr', {},
          el('td', { class: 'mono', text: s.GUID }),
          el('td', { text: s.EntryNumber }),
          el('td', { text: productOf(s) }),
          el('td', { text: volumeOf(s.Batch) }),
          el('td', { text: s.DateOfProduction }),
          el('td', { text: s.ExpiryDate }),
          el('td', {}, el('button', { class: 'secondary', type: 'button', onclick: () => v.showXml(`stockentryXML/${enc(s.GUID)}`, `Stock entry ${s.GUID}`) }, 'XML')),
          el('td', {}, el('form', { class: 'toolbar', onsubmit: (ev) => { ev.preventDefault(); resolve(s, counted.value); } },
            counted, el('button', { type: 'submit' }, 'Resolve discrepancy'))));
      });
      return [el('p', { text: `${entries.length} stock entr${entries.length === 1 ? 'y' : 'ies'}` }),
        table(['GUID', 'Entry', 'Product', 'Volume', 'Produced', 'Expires', '', 'Counted volume'], rows, 'No stock entry stored for this enterprise: fetch them from the remote service.')];
    }
    await v.refresh();
  },

  async settings(view) {
    const msg = messages();
    const validation = el('p', { class: 'validation', role: 'alert', id: 'validation' });
    const form = el('form', { class: 'settings', id: 'settings-form' });
    view.append(el('h2', { text: 'Run-level settings' }),
      el('p', { class: 'muted', text: 'They take effect at once, without a restart; a refused value changes nothing.' }),
      ...msg.nodes, form);
    let current;
    const fields = [
      ['CatalogCount', 'Catalog page size', 'number'], ['VDCount', 'Document page size', 'number'],
      ['JournalCount', 'Stock page size', 'number'], ['WorkerPause', 'Worker pause, seconds', 'number'],
      ['VDStartDate', 'Documents issued from', 'date'], ['JournalStartDate', 'Stock received from', 'date'],
      ['VetInspectionResult', 'Inspection result on acceptance', 'select'],
      ['RemoveCompletedApplications', 'Remove completed applications', 'checkbox'],
      ['ExpiryDateAsFirstDate', 'Show date ranges by their first date', 'checkbox'],
      ['SetProcessIncomingDate', 'Set the acceptance date', 'checkbox'],
      ['TransportStorageType', 'Transport storage type', 'text'],
    ];
    const inputs = {};
    async function load() {
      const [s, en] = await Promise.all([api('GET', '/settings'), enumsCache || api('GET', '/enums')]);
      enumsCache = en;
      current = s.S;
      form.replaceChildren();
      for (const [name, label, type] of fields) {
        let input;
        if (type === 'select') {
          input = el('select', { name }, (en.VetInspectionResults || []).map((r) => el('option', { value: r, text: r })));
          input.value = current[name];
        } else if (type === 'checkbox') {
          input = el('input', { name, type });
          input.checked = Boolean(current[name]);
        } else {
          // Deliberately without bounds: the gateway's checks and messages are the rule.
          input = el('input', { name, type: type === 'date' ? 'text' : type, value: current[name], placeholder: type === 'date' ? 'YYYY-MM-DD' : '' });
        }
        inputs[name] = input;
        form.append(el('label', { for: name, text: label }), input);
        input.id = name;
      }
      form.append(el('div', { class: 'wide' }, validation),
        el('div', { class: 'wide toolbar' }, el('button', { type: 'submit' }, 'Save'),
          el('button', { class: 'danger', type: 'button', onclick: reset }, 'Back to the defaults')));
    }
    async function reset() {
      if (!confirm('Put every run-level setting back to its default?')) return;
      try {
        await api('DELETE', '/settings');
        await load();
        validation.textContent = '';
        msg.say('The defaults are in force.');
      } catch (err) { msg.fail(err); }
    }
    form.addEventListener('submit', async (ev) => {
      ev.preventDefault();
      const next = { ...current };
      for (const [name, , type] of fields) {
        const input = inputs[name];
        next[name] = type === 'checkbox' ? input.checked : type === 'number' ? Number(input.value) : input.value;
      }
      try {
        await api('POST', '/settings', next);
        current = next;
        validation.textContent = '';
        msg.say('Saved: the new settings are in force.');
      } catch (err) {
        msg.clear();
        if (err.status === 500) validation.textContent = 'Refused: ' + err.detail;
        else msg.fail(err);
      }
    });
    try { await load(); } catch (err) { msg.fail(err); }
  },

  async log(view) {
    const filter = el('input', { placeholder: 'show lines containing…', size: 30, oninput: () => liveLog.render() });
    const pause = el('button', { class: 'secondary', type: 'button', onclick: () => { liveLog.paused = !liveLog.paused; pause.textContent = liveLog.paused ? 'Resume' : 'Pause'; liveLog.render(); } }, liveLog.paused ? 'Resume' : 'Pause');
    view.append(el('h2', { text: 'Live log' }),
      el('div', { class: 'toolbar' }, el('span', { id: 'log-status', text: liveLog.status }), filter, pause,
        el('button', { class: 'secondary', type: 'button', onclick: () => { liveLog.lines = []; liveLog.render(); } }, 'Clear')),
      el('pre', { id: 'log-lines' }));
    liveLog.filter = filter;
    liveLog.render();
    return () => { liveLog.filter = null; };
  },
};

function productOf(x) {
  const batch = x && x.Batch;
  return (batch && batch.ProductItem && batch.ProductItem.Name) || (batch && batch.Product && batch.Product.GUID) || '';
}

function volumeOf(batch) {
  return batch ? String(batch.Volume) : '';
}

function catalogCard(c, msg, open) {
  const syncTime = el('dd', { text: '…' });
  const count = el('dd', { text: '…' });
  const sample = el('div');
  const load = async () => {
    try {
      syncTime.textContent = await api('GET', `/${c.plural}/syncTime`);
    } catch (err) {
      syncTime.textContent = err.status === 404 ? 'unknown' : 'failed';
      if (err.status !== 404) msg.fail(err);
    }
    try {
      const list = (await api('GET', `/${c.plural}`)) || [];
      count.textContent = String(list.length);
      sample.replaceChildren(...list.slice(0, 3).map((r) => el('div', {},
        el('a', { href: '#catalogs', class: 'mono', onclick: (ev) => { ev.preventDefault(); open(r.GUID); } }, r.GUID), ' ', r.Name || '')));
    } catch (err) { count.textContent = 'failed'; msg.fail(err); }
  };
  const action = (label, route, kind = 'secondary') => el('button', {
    class: kind, type: 'button',
    onclick: async () => {
      try { msg.say(`${c.title}: ${pretty(await api('GET', `/${c.plural}/${route}`))}`); await load(); } catch (err) { msg.fail(err); }
    },
  }, label);
  load();
  return el('div', { class: 'card', 'data-catalog': c.plural }, el('h3', { text: c.title }),
    el('dl', { class: 'kv' }, el('dt', { text: 'Synced' }), syncTime, el('dt', { text: 'Records' }), count),
    sample,
    el('div', { class: 'toolbar' }, action('Sync all', 'syncAll', ''), action('Sync changes', 'syncChanged'),
      action('Reset sync time', 'syncResetTime'), el('button', { class: 'secondary', type: 'button', onclick: load }, 'Refresh')));
}

async function showActivityLocations(target, msg) {
  try {
    const list = (await api('GET', '/myBusinessEntity/getActivityLocationList')) || [];
    target.replaceChildren(table(['GUID', 'Name', 'Active'], list.map((e) => el('tr', {},
      el('td', { class: 'mono', text: e.GUID }), el('td', { text: e.Name }), el('td', { text: String(e.Active) }))),
    'The remote service lists no activity location.'));
  } catch (err) { msg.fail(err); }
}

// ---- the live log: one connection while the console is open ----

const liveLog = {
  socket: null,
  lines: [],
  paused: false,
  filter: null,
  status: 'not connected',
  retry: null,
  drawing: false,

  open() {
    if (this.socket || !adminKey()) return;
    const ws = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws`);
    this.socket = ws;
    this.setStatus('connecting', '');
    ws.addEventListener('open', () => { ws.send(adminKey()); this.setStatus('connected', 'on'); });
    ws.addEventListener('message', (ev) => this.add(String(ev.data)));
    ws.addEventListener('close', (ev) => {
      this.socket = null;
      if (ev.code === POLICY_VIOLATION) { this.setStatus('refused: the live log did not take the key', 'off'); return; }
      this.setStatus(`closed (${ev.code}); reconnecting`, 'off');
      this.retry = setTimeout(() => this.open(), LOG_RETRY_MS);
    });
  },
  close() {
    clearTimeout(this.retry);
    if (this.socket) this.socket.close(1000);
    this.socket = null;
    this.lines = [];
  },
  setStatus(text, kind) {
    this.status = text;
    const dot = document.getElementById('log-state');
    dot.className = 'dot ' + kind;
    dot.title = 'live log: ' + text;
    const status = document.getElementById('log-status');
    if (status) status.textContent = text;
  },
  // A message holds the lines that were waiting, a line break apart.
  add(message) {
    // Lines written for a terminal carry colour codes.
    this.lines.push(...message.replace(/\x1b\[[0-9;]*m/g, '').split('\n'));
    if (this.lines.length > LOG_LINES_KEPT) this.lines.splice(0, this.lines.length - LOG_LINES_KEPT);
    // One redraw per frame, however many messages came.
    if (!this.drawing) {
      this.drawing = true;
      requestAnimationFrame(() => { this.drawing = false; this.render(); });
    }
  },
  render() {
    const out = document.getElementById('log-lines');
    if (!out || this.paused) return;
    const want = this.filter ? this.filter.value : '';
    const shown = want ? this.lines.filter((l) => l.includes(want)) : this.lines;
    out.textContent = shown.length ? shown.join('\n') : 'No line yet: info-level log lines appear here as the gateway writes them.';
    out.scrollTop = out.scrollHeight;
  },
};

// ---- navigation and the key ----

function forgetKey(reason) {
  sessionStorage.removeItem(KEY_ITEM);
  liveLog.close();
  enterprises = null;
  document.getElementById('login-error').textContent = reason || '';
  route();
}

async function route() {
  stopView();
  stopView = () => {};
  const haveKey = adminKey() !== '';
  document.getElementById('login').hidden = haveKey;
  document.getElementById('nav').hidden = !haveKey;
  document.getElementById('signout').hidden = !haveKey;
  const view = document.getElementById('view');
  view.hidden = !haveKey;
  if (!haveKey) {
    document.getElementById('key').focus();
    return;
  }
  liveLog.open();
  const name = location.hash.slice(1) in views ? location.hash.slice(1) : 'enterprises';
  for (const a of document.querySelectorAll('#nav a')) a.classList.toggle('current', a.getAttribute('href') === '#' + name);
  view.replaceChildren();
  view.dataset.view = name;
  delete view.dataset.ready;
  const stop = await views[name](view);
  if (view.dataset.view === name) {
    view.dataset.ready = 'true';
    if (stop) stopView = stop;
  } else if (stop) {
    stop();
  }
}

document.addEventListener('DOMContentLoaded', () => {
  document.getElementById('login-form').addEventListener('submit', (ev) => {
    ev.preventDefault();
    const key = document.getElementById('key');
    sessionStorage.setItem(KEY_ITEM, key.value);
    key.value = '';
    document.getElementById('login-error').textContent = '';
    route();
  });
  document.getElementById('signout').addEventListener('click', () => forgetKey(''));
  window.addEventListener('hashchange', route);
  route();
});
