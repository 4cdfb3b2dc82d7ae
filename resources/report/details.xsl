<?xml version="1.0" encoding="ISO-8859-1"?>
<!-- A detail page: the superspots named in spots2render.xml with their
     values, metadata, and per group their spots' pictures, values and an
     intensity bar chart. Reads this.xml and spots2render.xml beside
     spots.xml. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="common.xsl"/>
<xsl:output method="html" encoding="ISO-8859-1" indent="yes"
            doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"/>

<xsl:variable name="this" select="document('this.xml', /)/this"/>
<xsl:variable name="render" select="document('spots2render.xml', /)/spots"/>
<xsl:variable name="groups" select="/experiment/groups/group"/>

<xsl:template match="/experiment">
  <html>
    <xsl:call-template name="headstyle"><xsl:with-param name="title">Details</xsl:with-param></xsl:call-template>
    <body onload="markChosenSpot()">
      <xsl:call-template name="pagehead"><xsl:with-param name="exp" select="."/></xsl:call-template>
      <h2>Details</h2>
      <p>
        <xsl:if test="$render/previouspage">
          <a href="{$render/previouspage/@href}" title="Previous page...">&lt;&lt;</a>&#160;
        </xsl:if>
        Page: <xsl:value-of select="$this/pagepos"/>/<xsl:value-of select="$this/pagetotal"/>
        <xsl:if test="$render/nextpage">
          &#160;<a href="{$render/nextpage/@href}" title="Next page...">&gt;&gt;</a>
        </xsl:if>
      </p>
      <xsl:for-each select="superspot[$render/spot/@name = string(name)]">
        <xsl:call-template name="superspot"/>
      </xsl:for-each>
    </body>
  </html>
</xsl:template>

<xsl:template name="superspot">
  <xsl:variable name="spot" select="."/>
  <xsl:variable name="id" select="string(name)"/>
  <div class="band">
    Spot ID: <a name="spot_{$id}" id="spot_{$id}"><span id="show_spot_{$id}"><xsl:value-of select="$id"/></span></a>
  </div>
  <p>
    <xsl:for-each select="stats/column[@group = -1 and @gel = -1 and string(value) != '' and string(value) != 'N.A.']">
      <xsl:value-of select="@labelvalue"/>: <b><xsl:call-template name="text"><xsl:with-param name="node" select="value"/></xsl:call-template></b>&#160;&#160;
    </xsl:for-each>
  </p>
  <xsl:apply-templates select="Metadata"/>
  <xsl:variable name="nameColumn" select="stats/column[@name = 'Name' and selected and string(value) != '']"/>
  <xsl:variable name="annotColumn" select="stats/column[@name = 'Annotation' and selected and string(value) != '']"/>
  <xsl:variable name="urlColumn" select="stats/column[@name = 'URL' and selected and string(value) != '']"/>
  <xsl:if test="$nameColumn">Name: <xsl:value-of select="$nameColumn[1]/value"/><br/></xsl:if>
  <xsl:if test="$annotColumn">Annotation: <xsl:call-template name="text"><xsl:with-param name="node" select="$annotColumn[1]/value"/></xsl:call-template><br/></xsl:if>
  <xsl:if test="$urlColumn">
    URL: <a target="EXTERNAL">
      <xsl:attribute name="href">
        <xsl:call-template name="safehref"><xsl:with-param name="target" select="string($spot/url)"/></xsl:call-template>
      </xsl:attribute>
      <xsl:value-of select="$spot/url"/>
    </a><br/>
  </xsl:if>
  <xsl:for-each select="$groups">
    <xsl:variable name="group" select="."/>
    <xsl:variable name="subspots" select="$spot/subspots/subspot[@group = $group/@idindb]"/>
    <div class="band" style="background: {groupcolorbright}">Group: <xsl:value-of select="@name"/></div>
    <xsl:if test="$subspots">
      <table class="grid">
        <xsl:for-each select="$spot/stats/column[selected and not(gelcolumn) and @gel = -1 and @group = $group/@number]">
          <tr><td><xsl:value-of select="@labelvalue"/></td><td><xsl:value-of select="value"/></td></tr>
        </xsl:for-each>
      </table>
      <table>
        <tr>
          <xsl:for-each select="$subspots">
            <xsl:variable name="subspot" select="."/>
            <td style="vertical-align: top">
              <img class="framed" src="img/{@imgref}" alt="Gel {@gelname}" width="150" height="150"/>
              <table class="grid">
                <xsl:for-each select="$spot/stats/column[selected and gelcolumn and @geldbid = $subspot/@gel]">
                  <tr>
                    <td><xsl:value-of select="@name"/></td>
                    <xsl:choose>
                      <xsl:when test="$subspot/@interpolated_x and @name = 'X'">
                        <td class="interpolated"><xsl:value-of select="$subspot/@interpolated_x"/><b>!</b></td>
                      </xsl:when>
                      <xsl:when test="$subspot/@interpolated_y and @name = 'Y'">
                        <td class="interpolated"><xsl:value-of select="$subspot/@interpolated_y"/><b>!</b></td>
                      </xsl:when>
                      <xsl:otherwise><td><xsl:value-of select="value"/></td></xsl:otherwise>
                    </xsl:choose>
                  </tr>
                </xsl:for-each>
              </table>
            </td>
          </xsl:for-each>
          <td style="vertical-align: top">
            <div class="bars">
              <div class="letters">I<br/>N<br/>T<br/>E<br/>N<br/>S<br/>I<br/>T<br/>I<br/>E<br/>S</div>
              <xsl:for-each select="$subspots">
                <div class="bar" title="{@gelname}">
                  <div class="fill" style="height: {@localintensity}px; background: {$group/groupcolor}"></div>
                </div>
              </xsl:for-each>
            </div>
          </td>
        </tr>
      </table>
    </xsl:if>
  </xsl:for-each>
</xsl:template>

</xsl:stylesheet>
