// The page: files picked or dropped are converted by the core (in
// varlex-core.js, WebAssembly) with the settings of the form, in the
// direction their first bytes tell, and each result is shown with its
// warnings, a preview and a download. The settings are kept in the
// browser's local storage for the next visit.
'use strict';

(function () {
  const STORE = 'varlex-settings';
  // The type byte of a text variable in a group's list (the core's TEXT_TYPE).
  const TEXT_TYPE = 0x0b;
  const MARK_SIGNS = { ' ': '', C: 'C', P: 'P', '\f': '↡' };
  // The most lines a preview shows.
  const PREVIEW_LINES = 2000;
  // What a conversion gave, as the core answers: an error, a variable made
  // from a text, a text read from a variable, a group's list.
  const KIND = Object.freeze({ ERROR: 0, VARIABLE: 1, TEXT: 2, GROUP: 3 });

  const FIELDS = ['model', 'encoding', 'wrap', 'width', 'marks', 'folder'];
  const byId = (id) => document.getElementById(id);
  const encoder = new TextEncoder();

  let core = null;
  // The files picked or dropped, each {name, bytes, variable (the name of
  // the variable it makes, from the file name until it is edited), error}.
  let files = [];
  const urls = [];

  // The form's settings as stored: each field's value or checked state.
  function readForm() {
    const settings = {};
    for (const field of FIELDS) {
      const input = byId(field);
      settings[field] = input.type === 'checkbox' ? input.checked : input.value;
    }
    return settings;
  }

  function restoreForm() {
    let saved = null;
    try {
      saved = JSON.parse(localStorage.getItem(STORE));
    } catch (e) {
      saved = null;
    }
    if (!saved) return;
    for (const field of FIELDS) {
      const input = byId(field);
      if (!(field in saved)) continue;
      if (input.type === 'checkbox') input.checked = saved[field] === true;
      else input.value = String(saved[field]);
    }
  }

  function saveForm() {
    try {
      localStorage.setItem(STORE, JSON.stringify(readForm()));
    } catch (e) {
      // A browser that keeps nothing still converts.
    }
  }

  // Hands the settings and the local time to the core, the wrap as the
  // /w or /wNNN option it is; the reason when that is no sound option, else ''.
  function applySettings(settings) {
    const now = new Date();
    const wrap = settings.wrap ? '/w' + settings.width : '';
    return withBytes(new Uint8Array(0), [wrap], (data, size, [wrapPointer]) =>
      core.UTF8ToString(core._vx_set(Number(settings.encoding), wrapPointer, settings.marks ? 1 : 0,
        Number(settings.model), now.getMonth() + 1, now.getDate(), now.getFullYear(),
        now.getHours(), now.getMinutes())));
  }

  // Calls a core function with bytes (and strings) copied into its memory.
  function withBytes(bytes, strings, call) {
    const data = core._malloc(Math.max(bytes.length, 1));
    core.HEAPU8.set(bytes, data);
    const pointers = strings.map((s) => {
      const size = encoder.encode(s).length + 1;
      const at = core._malloc(size);
      core.stringToUTF8(s, at, size);
      return at;
    });
    try {
      return call(data, bytes.length, pointers);
    } finally {
      core._free(data);
      pointers.forEach((at) => core._free(at));
    }
  }

  // The folder of new variables: /f's, main when the field is empty.
  function folderOf(settings) {
    return settings.folder === '' ? 'main' : settings.folder;
  }

  // What names a text's variable: the edited name, which follows /n's rule,
  // or else the file's name, which follows the file-name rule.
  function variableName(file) {
    const typed = file.variable !== stem(file.name);
    return { typed, name: typed ? file.variable : file.name };
  }

  // Converts a file's bytes with the settings handed over last; the kind
  // of result (0 an error, 1 a variable, 2 a text, 3 a group's list).
  function convert(bytes, name, typed, folder) {
    return withBytes(bytes, [name, folder],
      (data, size, [namePointer, folderPointer]) =>
        core._vx_convert(data, size, namePointer, typed ? 1 : 0, folderPointer));
  }

  // The group's variables that the core listed last, each field apart.
  function listedEntries() {
    const entries = [];
    for (let index = 0; index < core._vx_entry_count(); index++) {
      entries.push({
        folder: core.UTF8ToString(core._vx_entry_folder(index)),
        name: core.UTF8ToString(core._vx_entry_name(index)),
        fileName: core.UTF8ToString(core._vx_entry_file_name(index)),
        type: core._vx_entry_type(index),
        size: core._vx_entry_size(index),
      });
    }
    return entries;
  }

  // The result the core holds from its last conversion.
  function lastResult() {
    const at = core._vx_output();
    return {
      output: core.HEAPU8.slice(at, at + core._vx_output_size()),
      warnings: core.UTF8ToString(core._vx_warnings()).split('\n').filter((line) => line !== ''),
      error: core.UTF8ToString(core._vx_error()),
      preview: core.UTF8ToString(core._vx_preview()),
      entries: listedEntries(),
      fileName: core.UTF8ToString(core._vx_file_name()),
      fromText: core._vx_from_text() !== 0,
    };
  }

  function stem(fileName) {
    const base = fileName.replace(/^.*[\\/]/, '');
    const dot = base.indexOf('.');
    return dot < 0 ? base : base.slice(0, dot);
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function downloadLink(bytes, fileName) {
    const blob = bytes instanceof Blob ? bytes : new Blob([bytes], { type: 'application/octet-stream' });
    const url = URL.createObjectURL(blob);
    urls.push(url);
    const link = element('a', 'download', 'Download ' + fileName);
    link.href = url;
    link.download = fileName;
    return link;
  }

  // The calculator's text: each line's mark in the margin, then the line;
  // the first PREVIEW_LINES lines, and how many follow.
  function previewOf(text, label) {
    const view = element('div', 'preview');
    view.setAttribute('role', 'region');
    view.setAttribute('aria-label', label);
    view.tabIndex = 0;
    const lines = text.split('\r\n');
    for (const line of lines.slice(0, PREVIEW_LINES)) {
      const mark = line.charAt(0);
      view.append(element('span', 'mark', MARK_SIGNS[mark] !== undefined ? MARK_SIGNS[mark] : ''));
      view.append(element('span', 'line', line.slice(1)));
    }
    const more = lines.length - PREVIEW_LINES;
    if (more > 0) {
      view.append(element('span', 'mark', ''));
      view.append(element('span', 'line more', '… ' + more + (more === 1 ? ' more line' : ' more lines')));
    }
    return view;
  }

  function showMessages(item, result) {
    if (result.warnings.length > 0) {
      const list = element('ul', 'warnings');
      result.warnings.forEach((w) => list.append(element('li', '', w)));
      item.append(list);
    }
    if (result.error !== '') item.append(element('p', 'error', result.error));
  }

  // CRC-32 of bytes, as ZIP files check them.
  const CRC_TABLE = Uint32Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // A ZIP of the files ({name, bytes}), stored as they are, names in UTF-8,
  // dated now: local headers, the central directory, its end.
  function zipOf(entries) {
    const now = new Date();
    const time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
    const date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
    const record = (size, fill) => {
      const bytes = new Uint8Array(size);
      fill(new DataView(bytes.buffer));
      return bytes;
    };
    const local = [];
    const central = [];
    let offset = 0;
    for (const entry of entries) {
      const name = encoder.encode(entry.name);
      const crc = crc32(entry.bytes);
      // The fields both headers share, from their version needed on.
      const shared = (view, at) => {
        view.setUint16(at, 20, true);
        view.setUint16(at + 2, 0x0800, true);  // names in UTF-8
        view.setUint16(at + 4, 0, true);       // stored
        view.setUint16(at + 6, time, true);
        view.setUint16(at + 8, date, true);
        view.setUint32(at + 10, crc, true);
        view.setUint32(at + 14, entry.bytes.length, true);
        view.setUint32(at + 18, entry.bytes.length, true);
        view.setUint16(at + 22, name.length, true);
      };
      local.push(record(30, (view) => { view.setUint32(0, 0x04034b50, true); shared(view, 4); }),
        name, entry.bytes);
      central.push(record(46, (view) => {
        view.setUint32(0, 0x02014b50, true);
        view.setUint16(4, 20, true);
        shared(view, 6);
        view.setUint32(42, offset, true);
      }), name);
      offset += 30 + name.length + entry.bytes.length;
    }
    const size = central.reduce((sum, part) => sum + part.length, 0);
    const end = record(22, (view) => {
      view.setUint32(0, 0x06054b50, true);
      view.setUint16(8, entries.length, true);
      view.setUint16(10, entries.length, true);
      view.setUint32(12, size, true);
      view.setUint32(16, offset, true);
    });
    return new Blob([...local, ...central, end], { type: 'application/zip' });
  }

  // The group's texts, each as the command line writes it into a folder.
  function textsOfGroup(file, entries) {
    const texts = [];
    entries.forEach((entry, index) => {
      if (entry.type !== TEXT_TYPE) return;
      if (withBytes(file.bytes, [], (data, length) => core._vx_unpack(data, length, index)) === KIND.TEXT)
        texts.push({ name: entry.fileName, bytes: lastResult().output });
    });
    return texts;
  }

  // A group's variables in a table, each text with its preview and download,
  // and all its texts in one ZIP.
  function showGroup(item, file, result) {
    const box = element('div', 'table-box');
    const table = element('table');
    box.append(table);
    table.append(element('caption', '', 'Variables'));
    const head = element('tr');
    ['folder', 'name', 'type', 'size', ''].forEach((h) => {
      const cell = element('th', '', h);
      cell.scope = 'col';
      head.append(cell);
    });
    table.append(head);
    const detail = element('div', 'detail');
    detail.setAttribute('aria-live', 'polite');
    result.entries.forEach(({ folder, name, fileName, type, size }, index) => {
      const isText = type === TEXT_TYPE;
      const row = element('tr');
      row.append(element('td', '', folder), element('td', '', name));
      row.append(element('td', '', isText ? 'text' : '0x' + type.toString(16)));
      row.append(element('td', '', String(size)));
      const cell = element('td');
      if (isText) {
        const open = element('button', '', 'Preview ' + folder + '\\' + name);
        open.type = 'button';
        open.addEventListener('click', () => {
          const unpacked = withBytes(file.bytes, [], (data, length) => core._vx_unpack(data, length, index));
          const text = lastResult();
          detail.replaceChildren();
          showMessages(detail, text);
          if (unpacked === KIND.TEXT) {
            detail.append(downloadLink(text.output, fileName.slice(fileName.lastIndexOf('/') + 1)));
            detail.append(previewOf(text.preview, 'Text of ' + folder + '\\' + name));
          }
        });
        cell.append(open);
      }
      row.append(cell);
      table.append(row);
    });
    const zip = element('button', '', 'Download the texts as a ZIP');
    zip.type = 'button';
    zip.addEventListener('click', () => {
      const link = downloadLink(zipOf(textsOfGroup(file, result.entries)), stem(file.name) + '.zip');
      zip.after(link);
      link.click();
    });
    item.append(zip, box, detail);
  }

  // The name of the variable a text makes, /n's, from its file name until
  // it is edited; an error the name gives is tied to the field.
  function nameField(file, index, error) {
    const field = element('p', 'variable-name');
    const id = 'variable-' + index;
    const label = element('label', '', 'Variable name ');
    label.htmlFor = id;
    label.append(element('code', '', '/n'));
    const input = element('input');
    input.id = id;
    input.type = 'text';
    input.maxLength = 64;
    input.autocomplete = 'off';
    input.value = file.variable;
    if (error) {
      error.id = id + '-error';
      input.setAttribute('aria-invalid', 'true');
      input.setAttribute('aria-describedby', error.id);
    }
    input.addEventListener('change', () => {
      file.variable = input.value === '' ? stem(file.name) : input.value;
      convertAll();
      const again = byId(id);
      if (again) again.focus();
    });
    field.append(label, ' ', input);
    return field;
  }

  // Converts every file with the form's settings and shows the results.
  function convertAll() {
    if (!core) return;
    urls.splice(0).forEach((url) => URL.revokeObjectURL(url));
    const settings = readForm();
    const list = byId('results');
    list.replaceChildren();
    const invalid = applySettings(settings);
    const texts = [];
    const failedTexts = [];
    let failed = 0;
    for (const [index, file] of files.entries()) {
      const item = element('li');
      item.append(element('p', 'file-name', file.name));
      list.append(item);
      if (invalid !== '' || file.error) {
        item.append(element('p', 'error', invalid || file.error));
        failed++;
        continue;
      }
      const { typed, name } = variableName(file);
      const kind = convert(file.bytes, name, typed, folderOf(settings));
      const result = lastResult();
      showMessages(item, result);
      if (kind === KIND.VARIABLE || (kind === KIND.ERROR && typed)) {
        item.append(nameField(file, index, kind === KIND.ERROR ? item.querySelector('.error') : null));
      }
      if (kind === KIND.ERROR) {
        failed++;
        if (result.fromText) failedTexts.push(file.name);
      } else if (kind === KIND.VARIABLE) {
        texts.push(file);
        item.append(downloadLink(result.output, result.fileName));
        item.append(previewOf(result.preview, 'Calculator text of ' + file.name));
      } else if (kind === KIND.TEXT) {
        item.append(downloadLink(result.output, result.fileName));
        item.append(previewOf(result.preview, 'Calculator text of ' + file.name));
      } else if (kind === KIND.GROUP) {
        showGroup(item, file, result);
      }
    }
    // Several texts pack into one group only when every one of them converts.
    const button = byId('group');
    const packable = failedTexts.length === 0 && texts.length >= 2;
    button.hidden = !packable;
    button.onclick = () => downloadGroup(texts, settings);
    const note = byId('group-note');
    note.hidden = failedTexts.length === 0 || texts.length + failedTexts.length < 2;
    note.textContent = 'The texts pack into one group once every one converts; ' +
      failedTexts.join(', ') + (failedTexts.length === 1 ? ' does' : ' do') + ' not.';
    byId('status').textContent = statusOf(files.length - failed, failed);
  }

  // What the status says of a conversion of all the files.
  function statusOf(converted, failed) {
    if (converted + failed === 0) return 'Ready.';
    const count = (n, one, several) => n + ' ' + (n === 1 ? one : several);
    return count(converted, 'file', 'files') + ' converted' +
      (failed > 0 ? ', ' + failed + ' failed.' : '.');
  }

  // The texts as one group file for the model; the core puts them in the
  // command line's order.
  function downloadGroup(texts, settings) {
    applySettings(settings);
    const folder = folderOf(settings);
    core._vx_pack_begin();
    let sound = true;
    for (const file of texts) {
      const { typed, name } = variableName(file);
      sound = withBytes(file.bytes, [file.name, name, folder],
        (data, size, [fileName, namePointer, folderName]) =>
          core._vx_pack_add(data, size, fileName, namePointer, typed ? 1 : 0, folderName)) === 1;
      if (!sound) break;
    }
    sound = sound && core._vx_pack_end() === 1;
    const result = lastResult();
    const item = element('li');
    item.append(element('p', 'file-name', 'Group of ' + texts.length + ' texts'));
    showMessages(item, result);
    byId('results').append(item);
    if (sound) {
      const link = downloadLink(result.output, result.fileName);
      item.append(link);
      link.click();
    }
  }

  async function take(fileList) {
    await coreReady;
    files = await Promise.all(Array.from(fileList, async (file) => {
      const taken = { name: file.name, variable: stem(file.name), bytes: null, error: '' };
      if (file.size > core._vx_file_limit()) {
        taken.error = core.UTF8ToString(core._vx_file_limit_error());
        return taken;
      }
      try {
        taken.bytes = new Uint8Array(await file.arrayBuffer());
      } catch (e) {
        taken.error = "Can't read input file : " + (e && e.message ? e.message : e);
      }
      return taken;
    }));
    convertAll();
  }

  // The settings the results show: a field that only loses its focus (as
  // when a download is clicked after typing) converts nothing again.
  let shown = '';
  function settingsChanged() {
    const now = JSON.stringify(readForm());
    if (now === shown) return;
    shown = now;
    saveForm();
    convertAll();
  }

  byId('settings').addEventListener('input', settingsChanged);
  byId('settings').addEventListener('change', settingsChanged);
  byId('settings').addEventListener('submit', (event) => event.preventDefault());
  byId('pick').addEventListener('change', (event) => take(event.target.files));
  const drop = byId('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    take(event.dataTransfer.files);
  });

  // The models the core knows, as the form's list.
  function listModels() {
    const list = byId('model');
    for (let index = 0; index < core._vx_model_count(); index++) {
      const option = element('option', '', core.UTF8ToString(core._vx_model_label(index)));
      option.value = String(index);
      list.append(option);
    }
  }

  const coreReady = createVarlexCore().then((module) => {
    core = module;
    listModels();
    restoreForm();
    shown = JSON.stringify(readForm());
    // For scripts and tests: a conversion with the settings the page
    // converted with last, and its result, as the page makes them.
    window.varlex = {
      convert: (bytes, name) => convert(bytes, name, false, 'main'),
      result: lastResult,
    };
    document.body.dataset.ready = String(performance.now());
    convertAll();
  });
})();
