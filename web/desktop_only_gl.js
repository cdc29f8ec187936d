// The desktop OpenGL calls the text library makes only in contexts that have them (display
// lists, bitmaps, the raster position, pixel transfer, polygon modes, the alpha test and
// fragment-data bindings). WebGL 2 has none of them, and the library never makes these calls
// there; should one be reached all the same, the page stops with the call's name rather than
// going on with a picture that silently lacks it.
var desktopOnlyGl = {};
[
  'glAlphaFunc', 'glBindFragDataLocation', 'glBitmap', 'glCallLists', 'glColor4fv',
  'glDrawPixels', 'glEndList', 'glGenLists', 'glIsList', 'glListBase', 'glNewList',
  'glPixelTransferf', 'glPixelTransferi', 'glPixelZoom', 'glPolygonMode', 'glRasterPos4f',
  'glWindowPos3f', 'glWindowPos3fv'
].forEach(function(name) {
  desktopOnlyGl[name] = new Function(
      'abort("' + name + ': a desktop OpenGL call, which WebGL 2 does not have");');
});
mergeInto(LibraryManager.library, desktopOnlyGl);
