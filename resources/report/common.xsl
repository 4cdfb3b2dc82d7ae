<?xml version="1.0" encoding="ISO-8859-1"?>
<!-- Shared parts of every report page: the page head (logo, experiment,
     author, navigation), metadata blocks and texts with line breaks. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

<xsl:output method="html" encoding="ISO-8859-1" indent="yes"
            doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"/>

<!-- Page styles and the script of the comment boxes and the highlighted
     superspot. -->
<xsl:template name="headstyle">
  <xsl:param name="title"/>
  <head>
    <meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1"/>
    <title><xsl:value-of select="$title"/></title>
    <style type="text/css">
      body { font-family: sans-serif; font-size: 10pt; background: #ffffff; color: #000000; }
      table.head { width: 100%; border: 0; }
      td.stamp { font-size: 8pt; font-style: italic; text-align: center; }
      td.author { text-align: right; vertical-align: top; }
      div.band { background: #d8dce6; font-weight: bold; padding: 2px 4px; margin-top: 8px; }
      span.metakey { font-size: 8pt; font-style: italic; }
      span.comment { display: none; position: absolute; border: 1px solid #000000; background: #ffffe0;
                     font-size: 8pt; padding: 2px; margin-left: 8px; }
      .expdesc { font-size: 8pt; }
      .desc { font-size: 8pt; font-family: monospace; }
      img.framed { border: 1px solid #000000; }
      table.grid { border-collapse: collapse; }
      table.grid td, table.grid th { border: 1px solid #a0a0a0; padding: 1px 4px; font-size: 8pt; }
      td.interpolated { color: #ff0000; }
      div.bars { display: inline-block; vertical-align: top; margin-left: 8px; }
      div.letters { display: inline-block; width: 10px; font-size: 7pt; text-align: center; vertical-align: bottom; }
      div.bar { display: inline-block; width: 12px; height: 100px; border: 1px solid #000000;
                margin-left: 2px; position: relative; vertical-align: bottom; }
      div.fill { position: absolute; bottom: 0; width: 12px; }
    </style>
    <script type="text/javascript">
      function showComment(id, show) {
        var box = document.getElementById(id);
        if (box) box.style.display = show ? 'inline' : 'none';
      }
      function markChosenSpot() {
        var id = window.location.hash.substring(1);
        if (id.indexOf('spot_') != 0) return;
        var mark = document.getElementById('show_' + id);
        if (mark) { mark.style.fontWeight = 'bold'; mark.innerHTML = '&gt;' + mark.innerHTML + '&lt;'; }
      }
    </script>
  </head>
</xsl:template>

<!-- Text whose "br" elements are line breaks. -->
<xsl:template match="br" mode="text"><br/></xsl:template>
<xsl:template match="text()" mode="text"><xsl:value-of select="."/></xsl:template>
<xsl:template name="text">
  <xsl:param name="node"/>
  <xsl:apply-templates select="$node/node()" mode="text"/>
</xsl:template>

<!-- The head of every page; $exp is the experiment element of spots.xml. -->
<xsl:template name="pagehead">
  <xsl:param name="exp"/>
  <xsl:variable name="logo" select="document('logo.xml', $exp)/logo/@href"/>
  <xsl:variable name="author" select="$exp/authorfield"/>
  <table class="head">
    <tr>
      <td style="width: 150px">
        <xsl:choose>
          <xsl:when test="string($logo) != ''">
            <a href="{$logo}" target="_blank">
              <img src="img/logo.png" width="137" height="47" border="0" alt="Tessarune"/>
            </a>
          </xsl:when>
          <xsl:otherwise>
            <img src="img/logo.png" width="137" height="47" border="0" alt="Tessarune"/>
          </xsl:otherwise>
        </xsl:choose>
      </td>
      <td class="stamp">
        Tessarune Report<br/>
        <xsl:value-of select="$exp/timestamp/isodate"/>&#160;<xsl:value-of select="$exp/timestamp/isotime"/><br/>
        Experiment <b><xsl:value-of select="$exp/@name"/></b>
      </td>
      <td class="author">
        <b><xsl:call-template name="text"><xsl:with-param name="node" select="$author/authorname"/></xsl:call-template></b>
        <xsl:if test="string($author/jobtitle) != ''">
          <br/><i><xsl:call-template name="text"><xsl:with-param name="node" select="$author/jobtitle"/></xsl:call-template></i>
        </xsl:if>
        <xsl:if test="string($author/address) != ''">
          <br/><xsl:call-template name="text"><xsl:with-param name="node" select="$author/address"/></xsl:call-template>
        </xsl:if>
        <xsl:if test="string($author/mail) != ''">
          <br/><a href="mailto:{$author/mail}?subject=Tessarune Report '{$exp/@name}'"><xsl:value-of select="$author/mail"/></a>
        </xsl:if>
        <xsl:if test="string($author/homepage) != ''">
          <xsl:variable name="home" select="string($author/homepage)"/>
          <br/>
          <a target="Tessarune_User_Homepage">
            <xsl:attribute name="href">
              <xsl:call-template name="safehref"><xsl:with-param name="target" select="$home"/></xsl:call-template>
            </xsl:attribute>
            <xsl:value-of select="$home"/>
          </a>
        </xsl:if>
      </td>
    </tr>
  </table>
  <hr/>
  <a href="toc.htm">Contents</a> |
  <a href="statistics.htm">Statistics</a> |
  <a href="settings.htm">Settings</a> |
  <a href="analysissets.htm">Analysis Sets</a>
  <hr/>
</xsl:template>

<!-- A metadata block: one row per key, its values one per line. -->
<xsl:template match="Metadata">
  <table>
    <xsl:for-each select="key">
      <tr>
        <td style="vertical-align: top"><span class="metakey"><xsl:value-of select="@name"/>:</span></td>
        <td>
          <xsl:for-each select="annot">
            <xsl:variable name="target" select="concat(../@prefix, string(suffix))"/>
            <xsl:variable name="box" select="generate-id(.)"/>
            <span>
              <xsl:if test="string(comment) != ''">
                <xsl:attribute name="onmouseover">showComment('<xsl:value-of select="$box"/>', true)</xsl:attribute>
                <xsl:attribute name="onmouseout">showComment('<xsl:value-of select="$box"/>', false)</xsl:attribute>
              </xsl:if>
              <xsl:choose>
                <xsl:when test="$target != ''">
                  <a target="EXTERNAL">
                    <xsl:attribute name="href">
                      <xsl:choose>
                        <xsl:when test="not(contains($target, '://'))">http://<xsl:value-of select="$target"/></xsl:when>
                        <xsl:otherwise>
                          <xsl:call-template name="safehref"><xsl:with-param name="target" select="$target"/></xsl:call-template>
                        </xsl:otherwise>
                      </xsl:choose>
                    </xsl:attribute>
                    <xsl:call-template name="text"><xsl:with-param name="node" select="value"/></xsl:call-template>
                  </a>
                </xsl:when>
                <xsl:otherwise>
                  <xsl:call-template name="text"><xsl:with-param name="node" select="value"/></xsl:call-template>
                </xsl:otherwise>
              </xsl:choose>
              <xsl:if test="string(comment) != ''">
                <span class="comment" id="{$box}">
                  <xsl:call-template name="text"><xsl:with-param name="node" select="comment"/></xsl:call-template>
                </span>
              </xsl:if>
            </span>
            <br/>
          </xsl:for-each>
        </td>
      </tr>
    </xsl:for-each>
  </table>
</xsl:template>

<!-- A link target from the data: kept when it names a web or mail
     address, else read as a web address ("http://" in front), so that no
     annotation can make a link run a script. -->
<xsl:template name="safehref">
  <xsl:param name="target"/>
  <xsl:choose>
    <xsl:when test="starts-with($target, 'http://') or starts-with($target, 'https://') or starts-with($target, 'ftp://') or starts-with($target, 'mailto:')"><xsl:value-of select="$target"/></xsl:when>
    <xsl:otherwise>http://<xsl:value-of select="$target"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- The detail page and fragment of a superspot, from spot2page.xml. -->
<xsl:template name="spotlink">
  <xsl:param name="name"/>
  <xsl:param name="pages"/>
  <xsl:value-of select="$pages[@name = $name]/@page"/>#spot_<xsl:value-of select="$name"/>
</xsl:template>

</xsl:stylesheet>
